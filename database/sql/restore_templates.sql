-- Writes the factory templates (names beginning with '*') back under their fixed ids.
INSERT OR REPLACE INTO template (template_id, name, description, active_line_settings_id, inactive_line_settings_id,
                                 shape_type_id, display, report, auto_set, user_edit) VALUES
    (1, '*Point',    'Point target',        1, 0, 3, 1, 1, 0, 1),
    (2, '*Polyline', 'Layer or horizon',    2, 0, 4, 1, 1, 0, 1),
    (3, '*Box',      'Area of interest',    3, 0, 5, 1, 1, 0, 1),
    (4, '*Text Box', 'Note',                4, 0, 6, 1, 0, 0, 1),
    (5, '*Rebar',    'Reinforcing bar',     5, 0, 3, 1, 1, 0, 1),
    (6, '*Utility',  'Pipe or cable',       6, 0, 3, 1, 1, 0, 1);
