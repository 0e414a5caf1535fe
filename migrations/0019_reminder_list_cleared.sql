-- Reminders can leave the today list without losing history or delivery.
ALTER TABLE reminders ADD COLUMN list_cleared INTEGER NOT NULL DEFAULT 0;
