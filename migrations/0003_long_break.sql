-- The long break. SQLite cannot change a CHECK in place, so both break tables
-- are rebuilt with every row and id copied as it is.

CREATE TABLE wellbeing_settings_new (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL UNIQUE CHECK (kind IN ('move', 'eyes', 'water', 'break')),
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
  kind TEXT NOT NULL CHECK (kind IN ('move', 'eyes', 'water', 'break')),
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

INSERT INTO wellbeing_settings (id, kind, enabled, interval_minutes, created_at, updated_at)
  VALUES (lower(hex(randomblob(16))), 'break', 1, 120, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));
