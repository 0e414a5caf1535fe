-- Planning days for tasks, and one plan per day.

ALTER TABLE work_tasks ADD COLUMN planned_for TEXT;
ALTER TABLE work_tasks ADD COLUMN created_day TEXT NOT NULL DEFAULT '';
ALTER TABLE work_tasks ADD COLUMN completed_on TEXT;

-- Existing tasks get their days from their instants; updated_at is kept.
UPDATE work_tasks SET created_day = date(created_at, 'localtime');
UPDATE work_tasks SET completed_on = date(updated_at, 'localtime') WHERE completed = 1;

CREATE INDEX work_tasks_day ON work_tasks (planned_for, completed) WHERE deleted_at IS NULL;

CREATE TABLE daily_plans (
  id TEXT PRIMARY KEY,
  day TEXT NOT NULL UNIQUE,
  goal TEXT NOT NULL DEFAULT '',
  reflection TEXT NOT NULL DEFAULT '',
  next_step TEXT NOT NULL DEFAULT '',
  reviewed INTEGER NOT NULL DEFAULT 0 CHECK (reviewed IN (0, 1)),
  version INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
