#pragma once
// The reminder operations behind the commands. Each takes the connection the
// caller has locked and the one clock reading of the call; none locks, pokes
// the scheduler or sends an event (the command layer does, after unlocking).

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "lib/error.h"
#include "reminders/reminder.h"
#include "storage/sqlite.h"

namespace nilora {

struct ReminderInput {
  std::string text;
  LocalDateTime due;
  std::optional<RepeatRule> repeat;
  bool after_call = false;
};

// Reads one batch item; answers the reader's message for a malformed one.
std::expected<ReminderInput, std::string> reminder_input_from_json(const nlohmann::json& item);

Result<Reminder> create_reminder(sql::Connection& db, const ClockReading& now, const ReminderInput& input);
Result<std::vector<Reminder>> create_reminders_batch(sql::Connection& db, const ClockReading& now,
                                                     const std::vector<ReminderInput>& items);
Result<Reminder> update_reminder(sql::Connection& db, const ClockReading& now, const std::string& id,
                                 const std::string& text, const LocalDateTime& due,
                                 const std::optional<RepeatRule>& rule);

Result<Reminder> complete_reminder(sql::Connection& db, const ClockReading& now, const std::string& id);
Result<Reminder> undo_complete_reminder(sql::Connection& db, const ClockReading& now, const std::string& id);
Result<Reminder> snooze_reminder(sql::Connection& db, const ClockReading& now, const std::string& id,
                                 uint32_t minutes);
Status dismiss_reminder(sql::Connection& db, const ClockReading& now, const std::string& id);
Status delete_one_reminder(sql::Connection& db, const std::string& id);
Status delete_reminders_batch(sql::Connection& db, const std::vector<std::string>& ids);
Status clear_reminders_from_list(sql::Connection& db, const std::vector<std::string>& ids);

struct RemindersToday {
  std::vector<Reminder> open;      // delivered one-time reminders waiting to be done
  std::vector<Reminder> upcoming;  // effective time today or earlier
  std::vector<Reminder> done;      // completed since local midnight
  uint64_t later_count = 0;        // effective time after today
};
nlohmann::ordered_json reminders_today_to_json(const RemindersToday& today);

// `now`'s local date is "today". Reads only what today's lists need, through
// the indexes, so a long history of future reminders costs a count, not a scan.
Result<RemindersToday> build_reminders_today(sql::Connection& db, const ClockReading& now);

}  // namespace nilora
