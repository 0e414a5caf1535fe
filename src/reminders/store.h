#pragma once
// The SQL of the `reminders` and `reminder_events` tables. Nothing here locks:
// every caller holds the connection lock first.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "clock/clock.h"
#include "lib/error.h"
#include "reminders/reminder.h"

namespace nilora {

// The one column list every reminder query selects.
inline constexpr std::string_view kReminderColumns =
    "id, text, due_local, repeat_rule, status, next_due_local, snoozed_until_local, after_call";

// The scheduler's due query: next due or snooze at or before ?1.
inline constexpr std::string_view kDueCondition =
    "status = 'active' AND (next_due_local <= ?1 OR snoozed_until_local <= ?1) ORDER BY created_at";

Result<Reminder> load_reminder(sqlite3* db, std::string_view id);
// `condition` is always a fixed text of the program, never built from input;
// it must use the one parameter ?1.
Result<std::vector<Reminder>> select_reminders_where(sqlite3* db, std::string_view condition,
                                                     std::string_view parameter);
// Active live reminders: no time first, then by effective time, then oldest first.
Result<std::vector<Reminder>> select_active_reminders(sqlite3* db);
Result<std::set<std::string>> cleared_reminder_ids(sqlite3* db);
Status insert_reminder_event(sqlite3* db, int64_t at_ms, std::string_view reminder_id, std::string_view kind);

// The break hours from the settings `activeFrom` and `activeUntil`.
Result<BreakHours> load_break_hours(sqlite3* db);
BreakHoursSource break_hours_from(sqlite3* db);

// Cleans the text, computes the first next due and inserts one row.
Result<Reminder> insert_reminder(sqlite3* db, const ClockReading& now, std::string_view text,
                                 const LocalDateTime& due, const std::optional<RepeatRule>& rule);
Status set_after_call(sqlite3* db, std::string_view id);
// Removes the history, unlinks notes and deletes the row; opens no transaction.
Status delete_reminder(sqlite3* db, std::string_view id);

// Runs one statement with text parameters (NULL for an absent one); answers
// the number of rows changed.
Result<int> execute(sqlite3* db, std::string_view sql, const std::vector<std::optional<std::string>>& params = {});

// BEGIN IMMEDIATE ... COMMIT; rolls back when left without a commit.
class Transaction {
 public:
  static Result<Transaction> begin(sqlite3* db);
  Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  Status commit();

 private:
  explicit Transaction(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

}  // namespace nilora
