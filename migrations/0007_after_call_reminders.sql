-- Reminders that wait for the end of a call.
ALTER TABLE reminders ADD COLUMN after_call INTEGER NOT NULL DEFAULT 0 CHECK (after_call IN (0, 1));
