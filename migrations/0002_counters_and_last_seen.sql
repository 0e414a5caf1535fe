-- Per-day usage counters, and the last day the robot ran so that days
-- together count real days rather than launches.

CREATE TABLE counters (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  day_local TEXT NOT NULL,
  count INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE UNIQUE INDEX counters_name_day ON counters (name, day_local) WHERE deleted_at IS NULL;

ALTER TABLE pet_progress ADD COLUMN last_seen_local TEXT;
