-- The calendar feature was removed; files that still hold its tables lose them.
DROP TABLE IF EXISTS calendar_events;
DROP TABLE IF EXISTS calendar_connections;
