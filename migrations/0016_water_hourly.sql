-- Water every hour instead of every half hour, for users who never changed it.
UPDATE wellbeing_settings SET interval_minutes = 60
  WHERE kind = 'water' AND interval_minutes = 30 AND updated_at = created_at;
