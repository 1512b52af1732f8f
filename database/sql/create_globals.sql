-- Schema of the defaults database shared by every project of a user (attached as global_defaults).

CREATE TABLE IF NOT EXISTS version (
    app_name    TEXT    NOT NULL,
    status      INTEGER NOT NULL,
    version     INTEGER NOT NULL DEFAULT 0,
    release     INTEGER NOT NULL DEFAULT 0,
    maintenance INTEGER NOT NULL DEFAULT 0,
    build       INTEGER NOT NULL DEFAULT 0
);

-- Template drawing styles (templates and the program's own styles keep theirs here).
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
