-- Brings a defaults database of version 3.2.0 to 3.3.0. Its tables did not change with 3.3.0, so only
-- the version rows move: the database's own and the highest version each application may use. The
-- library runs this on a copy of the file and puts the copy in place only when every statement succeeded.
UPDATE version SET version = 3, release = 3, maintenance = 0, build = 0
    WHERE status = 1 OR (app_name = 'database' AND status = 0);
