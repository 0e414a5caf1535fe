-- A timer length per break kind, set on every row.
ALTER TABLE wellbeing_settings ADD COLUMN timer_seconds INTEGER NOT NULL DEFAULT 60
  CHECK (timer_seconds BETWEEN 5 AND 3600);
UPDATE wellbeing_settings SET timer_seconds = CASE kind
  WHEN 'move' THEN 120
  WHEN 'eyes' THEN 20
  WHEN 'water' THEN 30
  WHEN 'stretch' THEN 60
  WHEN 'break' THEN 300
  ELSE 60
END;
