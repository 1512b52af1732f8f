-- Brings a project database of version 3.2.0 to 3.3.0: the GPS filter width of a line and the
-- topography flag of a collection arrived with 3.3.0. The library runs this on a copy of the file and
-- puts the copy in place only when every statement succeeded.
ALTER TABLE gpr_line ADD COLUMN gps_filter_width_m REAL DEFAULT 0;
ALTER TABLE collection ADD COLUMN has_topo INTEGER DEFAULT 0;
UPDATE version SET version = 3, release = 3, maintenance = 0, build = 0
    WHERE status = 1 OR (app_name = 'database' AND status = 0);
