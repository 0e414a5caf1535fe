-- Stretch breaks, and shorter default intervals. Only rows the user never
-- changed (updated_at = created_at) take the new defaults; the updates keep
-- updated_at so that later migrations still see them as untouched.

CREATE TABLE wellbeing_settings_new (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL UNIQUE CHECK (kind IN ('move', 'eyes', 'water', 'stretch', 'break')),
  enabled INTEGER NOT NULL CHECK (enabled IN (0, 1)),
  interval_minutes INTEGER NOT NULL CHECK (interval_minutes >= 15),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
INSERT INTO wellbeing_settings_new (id, kind, enabled, interval_minutes, created_at, updated_at, deleted_at)
  SELECT id, kind, enabled, interval_minutes, created_at, updated_at, deleted_at FROM wellbeing_settings;
DROP TABLE wellbeing_settings;
ALTER TABLE wellbeing_settings_new RENAME TO wellbeing_settings;

CREATE TABLE wellbeing_events_new (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('move', 'eyes', 'water', 'stretch', 'break')),
  shown_at TEXT NOT NULL,
  choice TEXT CHECK (choice IN ('done', 'later', 'skip', 'dismissed')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
INSERT INTO wellbeing_events_new (id, kind, shown_at, choice, created_at, updated_at, deleted_at)
  SELECT id, kind, shown_at, choice, created_at, updated_at, deleted_at FROM wellbeing_events;
DROP TABLE wellbeing_events;
ALTER TABLE wellbeing_events_new RENAME TO wellbeing_events;

UPDATE wellbeing_settings SET interval_minutes = 30
  WHERE kind = 'move' AND interval_minutes = 60 AND updated_at = created_at;
UPDATE wellbeing_settings SET enabled = 1, interval_minutes = 30
  WHERE kind = 'eyes' AND enabled = 0 AND interval_minutes = 45 AND updated_at = created_at;
UPDATE wellbeing_settings SET interval_minutes = 30
  WHERE kind = 'water' AND interval_minutes = 90 AND updated_at = created_at;

INSERT INTO wellbeing_settings (id, kind, enabled, interval_minutes, created_at, updated_at)
  VALUES (lower(hex(randomblob(16))), 'stretch', 1, 30, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));
