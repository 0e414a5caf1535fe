-- The first schema: reminders with their history, notes and tags, focus
-- sessions, health breaks, the work schedule, days off, settings, the robot's
-- profile, unlocked items and content packs.

CREATE TABLE reminders (
  id TEXT PRIMARY KEY,
  text TEXT NOT NULL,
  due_local TEXT NOT NULL,
  repeat_rule TEXT,
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'done', 'cancelled')),
  next_due_local TEXT,
  snoozed_until_local TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE INDEX reminders_next_due ON reminders (next_due_local) WHERE deleted_at IS NULL AND status = 'active';

CREATE TABLE reminder_events (
  id TEXT PRIMARY KEY,
  reminder_id TEXT NOT NULL REFERENCES reminders (id),
  kind TEXT NOT NULL CHECK (kind IN ('delivered', 'done', 'snoozed', 'skipped')),
  at TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE INDEX reminder_events_by_reminder ON reminder_events (reminder_id, at);

CREATE TABLE notes (
  id TEXT PRIMARY KEY,
  text TEXT NOT NULL,
  reminder_id TEXT REFERENCES reminders (id),
  archived INTEGER NOT NULL DEFAULT 0 CHECK (archived IN (0, 1)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);

CREATE TABLE tags (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE UNIQUE INDEX tags_name ON tags (name COLLATE NOCASE) WHERE deleted_at IS NULL;

CREATE TABLE note_tags (
  id TEXT PRIMARY KEY,
  note_id TEXT NOT NULL REFERENCES notes (id),
  tag_id TEXT NOT NULL REFERENCES tags (id),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE UNIQUE INDEX note_tags_pair ON note_tags (note_id, tag_id) WHERE deleted_at IS NULL;

CREATE TABLE focus_sessions (
  id TEXT PRIMARY KEY,
  started_at TEXT NOT NULL,
  planned_minutes INTEGER NOT NULL CHECK (planned_minutes > 0),
  ended_at TEXT,
  outcome TEXT CHECK (outcome IN ('finished', 'stopped')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);

CREATE TABLE wellbeing_settings (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL UNIQUE CHECK (kind IN ('move', 'eyes', 'water')),
  enabled INTEGER NOT NULL CHECK (enabled IN (0, 1)),
  interval_minutes INTEGER NOT NULL CHECK (interval_minutes >= 15),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);

CREATE TABLE wellbeing_events (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('move', 'eyes', 'water')),
  shown_at TEXT NOT NULL,
  choice TEXT CHECK (choice IN ('done', 'later', 'skip', 'dismissed')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);

CREATE TABLE work_schedule (
  id TEXT PRIMARY KEY,
  weekday INTEGER NOT NULL UNIQUE CHECK (weekday BETWEEN 0 AND 6),
  enabled INTEGER NOT NULL CHECK (enabled IN (0, 1)),
  start_local TEXT NOT NULL,
  end_local TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);

CREATE TABLE leave_days (
  id TEXT PRIMARY KEY,
  day_local TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE UNIQUE INDEX leave_days_day ON leave_days (day_local) WHERE deleted_at IS NULL;

CREATE TABLE preferences (
  id TEXT PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  value TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);

CREATE TABLE pet_progress (
  id TEXT PRIMARY KEY,
  name TEXT,
  personality TEXT NOT NULL DEFAULT 'buddy' CHECK (personality IN ('buddy', 'coach', 'savage')),
  chattiness TEXT NOT NULL DEFAULT 'normal' CHECK (chattiness IN ('quiet', 'normal', 'chatty')),
  first_day_local TEXT NOT NULL,
  days_together INTEGER NOT NULL DEFAULT 1,
  founding_friend INTEGER NOT NULL DEFAULT 1 CHECK (founding_friend IN (0, 1)),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);

CREATE TABLE unlocked_items (
  id TEXT PRIMARY KEY,
  item_id TEXT NOT NULL UNIQUE,
  unlocked_at TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);

CREATE TABLE content_packs (
  id TEXT PRIMARY KEY,
  pack_id TEXT NOT NULL UNIQUE,
  kind TEXT NOT NULL CHECK (kind IN ('personality', 'cosmetic')),
  version TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);

-- One statement per table, so every seed row of a table carries the same instant.
INSERT INTO wellbeing_settings (id, kind, enabled, interval_minutes, created_at, updated_at) VALUES
  (lower(hex(randomblob(16))), 'move', 1, 60, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  (lower(hex(randomblob(16))), 'eyes', 0, 45, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  (lower(hex(randomblob(16))), 'water', 1, 90, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));

INSERT INTO work_schedule (id, weekday, enabled, start_local, end_local, created_at, updated_at) VALUES
  (lower(hex(randomblob(16))), 0, 0, '09:30', '18:30', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  (lower(hex(randomblob(16))), 1, 1, '09:30', '18:30', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  (lower(hex(randomblob(16))), 2, 1, '09:30', '18:30', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  (lower(hex(randomblob(16))), 3, 1, '09:30', '18:30', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  (lower(hex(randomblob(16))), 4, 1, '09:30', '18:30', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  (lower(hex(randomblob(16))), 5, 1, '09:30', '18:30', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  (lower(hex(randomblob(16))), 6, 0, '09:30', '18:30', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));
