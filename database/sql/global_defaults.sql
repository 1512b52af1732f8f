-- Default rows of a new defaults database.

INSERT INTO version (app_name, status, version, release, maintenance, build) VALUES
    ('database',      0, 3, 3, 0, 0),
    ('VADRO_Project', 0, 3, 0, 0, 0),
    ('VADRO_Project', 1, 3, 3, 0, 0),
    ('VQ_Trevan',     0, 3, 0, 0, 0),
    ('VQ_Trevan',     1, 3, 3, 0, 0),
    ('Kordel',        0, 3, 0, 0, 0),
    ('Kordel',        1, 3, 3, 0, 0);

-- Styles of the templates, by the template's id. Colours are red + 256 green + 65536 blue; font sizes
-- are tenths of a point, negative for character height.
INSERT INTO line_settings (line_settings_id, line_style, line_color, line_weight, line_type, line_draw_type,
                           marker_style, marker_color, marker_bgcolor, marker_size, marker_type, marker_draw_type,
                           font_name, font_size, font_color, font_background_color, font_style) VALUES
    (1,  0, 1842916,  2, 0, 0, 1, 1842916,  16777215, 8,  0, 0, 'DejaVu Sans', -90, 0, 16777215, 0),
    (2,  0, 12091959, 2, 0, 0, 0, 12091959, 16777215, 6,  0, 0, 'DejaVu Sans', -90, 0, 16777215, 0),
    (3,  0, 4894541,  2, 0, 0, 0, 4894541,  16777215, 6,  0, 0, 'DejaVu Sans', -90, 0, 16777215, 0),
    (4,  0, 0,        1, 0, 0, 0, 0,        16777215, 6,  0, 0, 'DejaVu Sans', -90, 0, 16777215, 0),
    (5,  0, 10702488, 2, 0, 0, 3, 10702488, 16777215, 8,  0, 0, 'DejaVu Sans', -90, 0, 16777215, 0),
    (6,  0, 32767,    2, 0, 0, 2, 32767,    16777215, 8,  0, 0, 'DejaVu Sans', -90, 0, 16777215, 0),
    (15, 0, 255,      1, 0, 0, 5, 255,      16777215, 10, 0, 0, 'DejaVu Sans', -90, 255, 16777215, 1),
    (16, 0, 0,        2, 0, 0, 0, 0,        16777215, 4,  0, 0, 'DejaVu Sans', -90, 0, 16777215, 0),
    (18, 0, 16711680, 1, 0, 0, 4, 16711680, 16777215, 10, 0, 0, 'DejaVu Sans', -90, 16711680, 16777215, 0);
