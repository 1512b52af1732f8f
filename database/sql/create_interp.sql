-- Schema of a project database (interp.sdb). Every table the library reads or writes; id columns are
-- INTEGER PRIMARY KEY so that inserting NULL assigns the next row id.

CREATE TABLE IF NOT EXISTS version (
    app_name    TEXT    NOT NULL,
    status      INTEGER NOT NULL,
    version     INTEGER NOT NULL DEFAULT 0,
    release     INTEGER NOT NULL DEFAULT 0,
    maintenance INTEGER NOT NULL DEFAULT 0,
    build       INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS settings (
    project_id      INTEGER PRIMARY KEY,
    colour_map_name TEXT,
    luc             INTEGER DEFAULT 0,
    display_units   INTEGER DEFAULT 1,
    unit_string     TEXT,
    utm_zone_char   INTEGER DEFAULT 32,
    utm_zone_num    INTEGER DEFAULT -1,
    name            TEXT
);

CREATE TABLE IF NOT EXISTS file (
    file_id     INTEGER PRIMARY KEY,
    owner_type  INTEGER NOT NULL DEFAULT 0,
    owner_id    INTEGER NOT NULL DEFAULT 0,
    pathname    TEXT,
    title       TEXT,
    description TEXT
);
CREATE INDEX IF NOT EXISTS file_owner ON file (owner_id, owner_type);
-- A line is found by its header's path in its collection: each line added asks whether it is there.
CREATE INDEX IF NOT EXISTS file_pathname ON file (pathname);

CREATE TABLE IF NOT EXISTS collection (
    collection_id                      INTEGER PRIMARY KEY,
    project_id                         INTEGER DEFAULT 1,
    name                               TEXT,
    type                               INTEGER DEFAULT 0,
    file_id                            INTEGER DEFAULT 0,
    local_to_project_transformation_id INTEGER DEFAULT 0,
    draw_position_set                  TEXT DEFAULT 'Straight',
    has_gps                            INTEGER DEFAULT 0,
    has_fids                           INTEGER DEFAULT 0,
    has_topo                           INTEGER DEFAULT 0
);

CREATE TABLE IF NOT EXISTS gpr_line (
    gpr_line_id        INTEGER PRIMARY KEY,
    org_gpr_file_id    INTEGER DEFAULT 0,
    collection_id      INTEGER DEFAULT 0,
    gpr_file_id        INTEGER DEFAULT 0,
    gps_file_id        INTEGER DEFAULT 0,
    topo_file_id       INTEGER DEFAULT 0,
    status             INTEGER DEFAULT 0,
    original_name      TEXT,
    gps_latency        REAL DEFAULT 0,
    gps_offset_x       REAL DEFAULT 0,
    gps_offset_y       REAL DEFAULT 0,
    gps_offset_z       REAL DEFAULT 0,
    gps_filter_width_m REAL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS gpr_line_collection ON gpr_line (collection_id);
CREATE INDEX IF NOT EXISTS gpr_line_collection_file ON gpr_line (collection_id, gpr_file_id);

CREATE TABLE IF NOT EXISTS position_set (
    position_set_id INTEGER PRIMARY KEY,
    name            TEXT,
    gpr_line_id     INTEGER DEFAULT 0,
    type            TEXT,
    info            TEXT,
    storage_units   INTEGER DEFAULT 1
);
CREATE INDEX IF NOT EXISTS position_set_line ON position_set (gpr_line_id);

CREATE TABLE IF NOT EXISTS line_position (
    line_position_id INTEGER PRIMARY KEY,
    position_set_id  INTEGER DEFAULT 0,
    trace            REAL,
    x                REAL,
    y                REAL,
    z                REAL,
    yaw              REAL,
    pitch            REAL,
    roll             REAL,
    properties       INTEGER DEFAULT 0,
    hardware_string  TEXT
);
CREATE INDEX IF NOT EXISTS line_position_set ON line_position (position_set_id, trace);

CREATE TABLE IF NOT EXISTS layer (
    layer_id     INTEGER PRIMARY KEY,
    project_id   INTEGER DEFAULT 1,
    sequence_num INTEGER DEFAULT 0,
    name         TEXT,
    content_type INTEGER DEFAULT 0,
    content_id   INTEGER DEFAULT 0,
    data         TEXT
);

CREATE TABLE IF NOT EXISTS coordinate_relationship (
    coordinate_relationship_id        INTEGER PRIMARY KEY,
    transform_type                    INTEGER DEFAULT 0,
    owner_id                          INTEGER DEFAULT 0,
    first_source_vertice_id           INTEGER DEFAULT 0,
    first_destination_vertice_id      INTEGER DEFAULT 0,
    second_source_vertice_id          INTEGER DEFAULT 0,
    second_destination_vertice_id     INTEGER DEFAULT 0,
    destination_orientation_angle_rad REAL DEFAULT 0,
    type                              INTEGER DEFAULT 0,
    name                              TEXT,
    two_point                         INTEGER DEFAULT 0,
    x_axis_name                       TEXT,
    y_axis_name                       TEXT,
    storage_units                     INTEGER DEFAULT 1,
    display_units                     INTEGER DEFAULT 1,
    unit_string                       TEXT,
    defined                           INTEGER DEFAULT 0
);

CREATE TABLE IF NOT EXISTS line_settings (
    line_settings_id      INTEGER PRIMARY KEY,
    line_style            INTEGER DEFAULT 0,
    line_color            INTEGER DEFAULT 0,
    line_weight           INTEGER DEFAULT 1,
    line_type             INTEGER DEFAULT 0,
    line_draw_type        INTEGER DEFAULT 0,
    marker_style          INTEGER DEFAULT 0,
    marker_color          INTEGER DEFAULT 0,
    marker_bgcolor        INTEGER DEFAULT 0,
    marker_size           INTEGER DEFAULT 0,
    marker_type           INTEGER DEFAULT 0,
    marker_draw_type      INTEGER DEFAULT 0,
    font_name             TEXT,
    font_size             INTEGER DEFAULT 0,
    font_color            INTEGER DEFAULT 0,
    font_background_color INTEGER DEFAULT 0,
    font_style            INTEGER DEFAULT 0
);

CREATE TABLE IF NOT EXISTS shape_type (
    shape_type_id   INTEGER PRIMARY KEY,
    uid_int         INTEGER DEFAULT 0,
    name            TEXT,
    title           TEXT,
    description     TEXT,
    nvertices       INTEGER DEFAULT 0,
    user_selectable INTEGER DEFAULT 0
);

CREATE TABLE IF NOT EXISTS shape (
    shape_id      INTEGER PRIMARY KEY,
    shape_type_id INTEGER DEFAULT 0
);

CREATE TABLE IF NOT EXISTS vertice (
    vertice_id INTEGER PRIMARY KEY,
    shape_id   INTEGER DEFAULT 0,
    x          REAL,
    y          REAL,
    z          REAL,
    sequence   INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS vertice_shape ON vertice (shape_id);

CREATE TABLE IF NOT EXISTS template (
    template_id               INTEGER PRIMARY KEY,
    name                      TEXT,
    description               TEXT,
    active_line_settings_id   INTEGER DEFAULT 0,
    inactive_line_settings_id INTEGER DEFAULT 0,
    shape_type_id             INTEGER DEFAULT 0,
    display                   INTEGER DEFAULT 1,
    report                    INTEGER DEFAULT 1,
    auto_set                  INTEGER DEFAULT 0,
    user_edit                 INTEGER DEFAULT 1
);

CREATE TABLE IF NOT EXISTS interpretation (
    interpretation_id         INTEGER PRIMARY KEY,
    shape_type_id             INTEGER DEFAULT 0,
    layer                     TEXT,
    name                      TEXT,
    description               TEXT,
    active_line_settings_id   INTEGER DEFAULT 0,
    inactive_line_settings_id INTEGER DEFAULT 0,
    display                   INTEGER DEFAULT 1,
    report                    INTEGER DEFAULT 1,
    user_edit                 INTEGER DEFAULT 1,
    bound_min_x               REAL,
    bound_max_x               REAL,
    bound_min_y               REAL,
    bound_max_y               REAL,
    bound_min_z               REAL,
    bound_max_z               REAL
);

CREATE TABLE IF NOT EXISTS observation (
    observation_id    INTEGER PRIMARY KEY,
    interpretation_id INTEGER DEFAULT 0,
    title             TEXT,
    comment           TEXT,
    shape_id          INTEGER DEFAULT 0,
    gps_id            INTEGER DEFAULT 0,
    gpr_line_id       INTEGER DEFAULT 0,
    trace_num         REAL,
    sample_num        REAL
);
CREATE INDEX IF NOT EXISTS observation_line ON observation (gpr_line_id);
CREATE INDEX IF NOT EXISTS observation_interpretation ON observation (interpretation_id);

CREATE TABLE IF NOT EXISTS colour (
    colour_id       INTEGER PRIMARY KEY,
    colour_map_name TEXT,
    name            TEXT,
    red             INTEGER DEFAULT 0,
    green           INTEGER DEFAULT 0,
    blue            INTEGER DEFAULT 0
);

CREATE TABLE IF NOT EXISTS velocity (
    velocity_id INTEGER PRIMARY KEY,
    module      TEXT,
    description TEXT,
    mpns        REAL
);
