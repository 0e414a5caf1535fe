-- Break intervals shorter than 15 minutes become possible.

CREATE TABLE wellbeing_settings_new (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL UNIQUE CHECK (kind IN ('move', 'eyes', 'water', 'stretch', 'break')),
  enabled INTEGER NOT NULL CHECK (enabled IN (0, 1)),
  interval_minutes INTEGER NOT NULL CHECK (interval_minutes >= 1),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
INSERT INTO wellbeing_settings_new (id, kind, enabled, interval_minutes, created_at, updated_at, deleted_at)
  SELECT id, kind, enabled, interval_minutes, created_at, updated_at, deleted_at FROM wellbeing_settings;
DROP TABLE wellbeing_settings;
ALTER TABLE wellbeing_settings_new RENAME TO wellbeing_settings;
