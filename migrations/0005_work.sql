-- Projects and tasks, and the task a focus session serves.

CREATE TABLE work_projects (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  checkpoint TEXT NOT NULL DEFAULT '',
  next_step TEXT NOT NULL DEFAULT '',
  archived INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0, 1)),
  version INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);

CREATE TABLE work_tasks (
  id TEXT PRIMARY KEY,
  text TEXT NOT NULL,
  project_id TEXT REFERENCES work_projects (id) ON DELETE SET NULL,
  completed INTEGER NOT NULL DEFAULT 0 CHECK (completed IN (0, 1)),
  priority INTEGER NOT NULL DEFAULT 0 CHECK (priority IN (0, 1)),
  version INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE INDEX work_tasks_live ON work_tasks (completed, priority DESC, updated_at DESC, id) WHERE deleted_at IS NULL;
CREATE INDEX work_tasks_project ON work_tasks (project_id) WHERE deleted_at IS NULL;

ALTER TABLE focus_sessions ADD COLUMN task_id TEXT REFERENCES work_tasks (id) ON DELETE SET NULL;
