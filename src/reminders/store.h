#pragma once
// The SQL of the `reminders` and `reminder_events` tables. Nothing here locks:
// every caller holds the connection lock first.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "clock/clock.h"
#include "lib/error.h"
#include "reminders/reminder.h"
#include "storage/sqlite.h"

namespace nilora {

// The one column list every reminder query selects.
inline constexpr std::string_view kReminderColumns =
    "id, text, due_local, repeat_rule, status, next_due_local, snoozed_until_local, after_call";

// The scheduler's due query: next due or snooze at or before ?1, oldest first
// (insertion order among reminders of one batch, which share their stamp).
// Written as a union so that each half runs on its own index.
inline constexpr std::string_view kDueCondition =
    "rowid IN (SELECT rowid FROM reminders WHERE deleted_at IS NULL AND status = 'active' AND next_due_local <= ?1 "
    "UNION ALL SELECT rowid FROM reminders WHERE deleted_at IS NULL AND status = 'active' AND "
    "snoozed_until_local <= ?1) ORDER BY created_at, rowid";

Result<Reminder> load_reminder(sql::Connection& db, std::string_view id);
// `condition` is always a fixed text of the program, never built from input;
// it must use the one parameter ?1.
Result<std::vector<Reminder>> select_reminders_where(sql::Connection& db, std::string_view condition,
                                                     std::string_view parameter);
// Active live reminders: no time first, then by effective time, then oldest first.
Result<std::vector<Reminder>> select_active_reminders(sql::Connection& db);
Result<std::set<std::string>> cleared_reminder_ids(sql::Connection& db);
Status insert_reminder_event(sql::Connection& db, int64_t at_ms, std::string_view reminder_id, std::string_view kind);

// The break hours from the settings `activeFrom` and `activeUntil`.
Result<BreakHours> load_break_hours(sql::Connection& db);
BreakHoursSource break_hours_from(sql::Connection& db);

// Cleans the text, computes the first next due and inserts one row.
Result<Reminder> insert_reminder(sql::Connection& db, const ClockReading& now, std::string_view text,
                                 const LocalDateTime& due, const std::optional<RepeatRule>& rule);
Status set_after_call(sql::Connection& db, std::string_view id);
// Removes the history, unlinks notes and deletes the row; opens no transaction.
Status delete_reminder(sql::Connection& db, std::string_view id);

}  // namespace nilora
