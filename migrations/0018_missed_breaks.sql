-- Missed breaks: clearing them from the pending list and starting them later
-- are recorded beside the answer, which stays as it was for the report.
ALTER TABLE wellbeing_events ADD COLUMN pending_cleared_at TEXT;
ALTER TABLE wellbeing_events ADD COLUMN recovery_started_at TEXT;
