#pragma once
// The reminder as the rest of the program sees it, and the pure rules that
// every reminder write follows: text cleaning, the first delivery time and the
// re-arming after a delivery.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "lib/error.h"
#include "repeat/repeat.h"

namespace nilora {

struct Reminder {
  std::string id;
  std::string text;
  LocalDateTime due;  // what the user asked for; the anchor of the rule
  std::optional<RepeatRule> repeat;
  std::string status;  // "active" or "done"
  std::optional<LocalDateTime> next_due;
  std::optional<LocalDateTime> snoozed_until;
  bool after_call = false;
  bool operator==(const Reminder&) const = default;
};

inline constexpr size_t kReminderTextMax = 500;
inline constexpr size_t kReminderBatchMax = 64;

// Keys in the order the pages read them: id, text, due, repeat, status,
// nextDue, snoozedUntil, afterCall.
nlohmann::ordered_json reminder_to_json(const Reminder& reminder);
nlohmann::ordered_json reminders_to_json(const std::vector<Reminder>& reminders);

// The earlier of the next due time and the snooze (the next due on a tie).
std::optional<LocalDateTime> reminder_effective_time(const Reminder& reminder);

// White space collapsed and trimmed; 1 to 500 characters.
Result<std::string> clean_reminder_text(std::string_view text);

// The break hours are read only when the rule needs them (intervals under a
// day), so other reminders never touch the settings.
using BreakHoursSource = std::function<Result<BreakHours>()>;

// Moves an occurrence of a short interval into the break hours; no value
// when the result would lie after year 9999.
Result<std::optional<LocalDateTime>> keep_in_break_hours(const BreakHoursSource& hours,
                                                         const std::optional<RepeatRule>& rule,
                                                         const LocalDateTime& t);

// The first `next_due_local` of a created or edited reminder: checks that a
// one-time due lies after the current minute and that the rule is in range.
Result<LocalDateTime> reminder_next_due(const BreakHoursSource& hours, const LocalDateTime& now,
                                        const LocalDateTime& due, const std::optional<RepeatRule>& rule);

// What a delivery writes back: the snooze only while still ahead, the next due
// moved on (repeating) or dropped (one-time) once reached. A rule that cannot
// give a next time leaves the reminder without one rather than failing the
// delivery of everything else.
struct Rearmed {
  std::optional<LocalDateTime> next_due;
  std::optional<LocalDateTime> snoozed_until;
};
Result<Rearmed> rearm_after_delivery(const BreakHoursSource& hours, const Reminder& reminder,
                                     const LocalDateTime& now);

// A local minute plus whole minutes, carrying across days, months and years.
LocalDateTime add_minutes(const LocalDateTime& t, int64_t minutes);
bool before(const LocalDateTime& a, const LocalDateTime& b);

}  // namespace nilora
