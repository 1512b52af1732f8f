-- Default rows of a new project database.

-- The schema version and the applications that may use it (status 0 lowest, 1 highest supported).
INSERT INTO version (app_name, status, version, release, maintenance, build) VALUES
    ('database',      0, 3, 3, 0, 0),
    ('VADRO_Project', 0, 3, 0, 0, 0),
    ('VADRO_Project', 1, 3, 3, 0, 0),
    ('VQ_Trevan',     0, 3, 0, 0, 0),
    ('VQ_Trevan',     1, 3, 3, 0, 0),
    ('Kordel',        0, 3, 0, 0, 0),
    ('Kordel',        1, 3, 3, 0, 0);

-- The project row: colour map, last used colour, metres, no UTM zone.
INSERT INTO settings (project_id, colour_map_name, luc, display_units, unit_string, utm_zone_char, utm_zone_num, name)
    VALUES (1, 'default', 0, 1, 'm', 32, -1, '');

-- Shape types; uid_int is the five-bit packing of the code in name ('@' pads, first letter lowest). The
-- titles are the keys by which observations build their shapes (a text box asks for "Annotation").
INSERT INTO shape_type (shape_type_id, uid_int, name, title, description, nvertices, user_selectable) VALUES
    (1, 4390,      'FID',    'Fiducial', 'Fiducial mark on a line',           1, 0),
    (2, 5390,      'NHE',    'Anchor',   'Anchor point',                      1, 0),
    (3, 21439984,  'POINT',  'Point',    'A single point',                    1, 1),
    (4, 178476,    'LINE',   'Polyline', 'Connected points',                  0, 1),
    (5, 25058,     'BOX',    'Box',      'Rectangle given by two corners',    2, 1),
    (6, 821121812, 'TXTBOX', 'Annotation', 'Text box given by two points',      2, 1);

-- Factory templates (names beginning with '*'); restore_templates.sql writes the same rows back.
INSERT OR REPLACE INTO template (template_id, name, description, active_line_settings_id, inactive_line_settings_id,
                                 shape_type_id, display, report, auto_set, user_edit) VALUES
    (1, '*Point',    'Point target',        1, 0, 3, 1, 1, 0, 1),
    (2, '*Polyline', 'Layer or horizon',    2, 0, 4, 1, 1, 0, 1),
    (3, '*Box',      'Area of interest',    3, 0, 5, 1, 1, 0, 1),
    (4, '*Text Box', 'Note',                4, 0, 6, 1, 0, 0, 1),
    (5, '*Rebar',    'Reinforcing bar',     5, 0, 3, 1, 1, 0, 1),
    (6, '*Utility',  'Pipe or cable',       6, 0, 3, 1, 1, 0, 1);

-- The templates of the three standard interpretations.
INSERT INTO template (template_id, name, description, active_line_settings_id, inactive_line_settings_id,
                      shape_type_id, display, report, auto_set, user_edit) VALUES
    (15, 'Fiducial', 'Fiducial marks',      15, 0, 1, 1, 1, 0, 0),
    (16, 'GPR Line', 'Lines of the project', 16, 0, 4, 1, 0, 0, 0),
    (18, 'Anchor',   'Anchor points',       18, 0, 2, 1, 0, 0, 0);

-- Colour maps: the colour of each new interpretation is the next of its map.
INSERT INTO colour (colour_map_name, name, red, green, blue) VALUES
    ('default', 'Red',     228,  26,  28),
    ('default', 'Blue',     55, 126, 184),
    ('default', 'Green',    77, 175,  74),
    ('default', 'Purple',  152,  78, 163),
    ('default', 'Orange',  255, 127,   0),
    ('default', 'Yellow',  255, 255,  51),
    ('default', 'Brown',   166,  86,  40),
    ('default', 'Pink',    247, 129, 191),
    ('Dark',    'Teal',     27, 158, 119),
    ('Dark',    'Orange',  217,  95,   2),
    ('Dark',    'Violet',  117, 112, 179),
    ('Dark',    'Magenta', 231,  41, 138),
    ('Dark',    'Olive',   102, 166,  30),
    ('Dark',    'Mustard', 230, 171,   2);

-- Typical wave velocities of the interpretation module, in metres per nanosecond.
INSERT INTO velocity (module, description, mpns) VALUES
    ('GEO_INTERP', 'Air',                0.300),
    ('GEO_INTERP', 'Ice',                0.160),
    ('GEO_INTERP', 'Dry sand',           0.150),
    ('GEO_INTERP', 'Limestone',          0.120),
    ('GEO_INTERP', 'Asphalt',            0.110),
    ('GEO_INTERP', 'Concrete',           0.100),
    ('GEO_INTERP', 'Clay',               0.080),
    ('GEO_INTERP', 'Wet sand',           0.060),
    ('GEO_INTERP', 'Fresh water',        0.033);
