-- Projects are deleted for good; the archive flag is gone.
ALTER TABLE work_projects DROP COLUMN archived;
