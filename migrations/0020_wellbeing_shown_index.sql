-- The day summary counts today's answered check-ins whenever the end-of-day
-- question is asked; with a long history of break rows a scan of them all
-- would dominate that pass.
CREATE INDEX wellbeing_events_shown ON wellbeing_events (shown_at) WHERE deleted_at IS NULL;
