-- Reminders can leave the today list without losing history or delivery.
ALTER TABLE reminders ADD COLUMN list_cleared INTEGER NOT NULL DEFAULT 0;

-- Lookups that keep the scheduler's due query and the today list off full
-- scans when many reminders are stored: snoozes and cleared rows are few and
-- get indexes of their own; the upcoming and snoozed indexes carry their filter
-- columns so that counting never touches the table; completions are found by
-- time.
CREATE INDEX reminders_snoozed ON reminders (snoozed_until_local, next_due_local, list_cleared, status, deleted_at)
  WHERE deleted_at IS NULL AND status = 'active' AND snoozed_until_local IS NOT NULL;
CREATE INDEX reminders_upcoming ON reminders (next_due_local, status, deleted_at)
  WHERE deleted_at IS NULL AND status = 'active';
CREATE INDEX reminders_cleared ON reminders (id) WHERE list_cleared = 1 AND deleted_at IS NULL;
CREATE INDEX reminder_events_done ON reminder_events (at) WHERE kind = 'done' AND deleted_at IS NULL;

-- A break answer finds the newest open offer of its kind, and the missed list
-- reads the skipped and dismissed offers not yet made up; both are a handful
-- of rows among months of check-ins, so each gets a partial index.
CREATE INDEX wellbeing_events_open ON wellbeing_events (kind, shown_at)
  WHERE choice IS NULL AND deleted_at IS NULL AND recovery_started_at IS NULL;
CREATE INDEX wellbeing_events_missed ON wellbeing_events (shown_at)
  WHERE choice IN ('dismissed', 'skip') AND pending_cleared_at IS NULL AND deleted_at IS NULL;
