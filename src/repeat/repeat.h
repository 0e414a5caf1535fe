#pragma once
// Repeat rules of reminders and the one computation everything leans on: the
// next occurrence of a rule strictly after a given local minute, anchored on the
// reminder's due time. Also the break hours, the span of the day in which short
// interval reminders may come.
//
// Everything here is pure; reading the break hours from the settings belongs to
// the caller.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "lib/error.h"

namespace nilora {

struct RepeatRule {
  enum class Freq : uint8_t { Daily, Weekdays, Weekly, Monthly, Interval };
  Freq freq = Freq::Daily;
  // Weekly: weekday 0-6 (0 = Sunday); Monthly: day 1-31; Interval: minutes 5-10080.
  uint32_t value = 0;

  static RepeatRule daily() { return {Freq::Daily, 0}; }
  static RepeatRule weekdays() { return {Freq::Weekdays, 0}; }
  static RepeatRule weekly(uint32_t weekday) { return {Freq::Weekly, weekday}; }
  static RepeatRule monthly(uint32_t day) { return {Freq::Monthly, day}; }
  static RepeatRule interval(uint32_t minutes) { return {Freq::Interval, minutes}; }

  bool operator==(const RepeatRule&) const = default;
};

// {"freq":"weekly","weekday":1}: "freq" first, then the one value key.
nlohmann::ordered_json repeat_rule_to_json(const RepeatRule& rule);
// The compact text kept in the `repeat_rule` column.
std::string repeat_rule_text(const RepeatRule& rule);

// The stored column: NULL, unreadable text or an unknown shape all give no rule,
// so a damaged row behaves as a one-time reminder instead of failing a read.
std::optional<RepeatRule> repeat_rule_from_json(const std::optional<std::string>& column);

// A command argument. JSON null gives no rule; a malformed value answers the
// reader's message, which fails the command before its body runs. Ranges are
// not checked here.
std::expected<std::optional<RepeatRule>, std::string> repeat_rule_from_value(const nlohmann::json& value);

// Weekly 0-6, monthly 1-31, interval 5-10080.
bool repeat_rule_in_range(const RepeatRule& rule);

// 0 = Sunday ... 6 = Saturday.
int32_t weekday_of(const LocalDateTime& t);
int32_t days_in_month(int32_t year, int32_t month);

// The latest minute any stored local time may hold: 9999-12-31T23:59.
int64_t last_local_minute();

// The first occurrence of `rule` strictly after `from`; `anchor` is the due
// time (the phase of an interval, the time of day and earliest date of the
// others). No value when that occurrence would lie after year 9999. A rule
// outside its ranges (only a damaged row can hold one) answers an error
// instead of dividing by zero or searching without end.
Result<std::optional<LocalDateTime>> repeat_next(const RepeatRule& rule, const LocalDateTime& anchor,
                                                 const LocalDateTime& from);

// The break hours as minutes of the day; `start == end` means all day.
struct BreakHours {
  int32_t start = 8 * 60;
  int32_t end = 21 * 60;
  bool operator==(const BreakHours&) const = default;
};

// From the settings `activeFrom` and `activeUntil` ("HH:MM"); an unreadable
// text counts as 00:00.
BreakHours break_hours_window(std::string_view active_from, std::string_view active_until);
bool inside_break_hours(const BreakHours& window, int32_t minute_of_day);
// `t` itself inside the window, else the next start of the window. No value
// when that start would lie after year 9999.
std::optional<LocalDateTime> shift_into_break_hours(const BreakHours& window, const LocalDateTime& t);
// Only intervals shorter than a day are kept inside the break hours.
bool keeps_break_hours(const std::optional<RepeatRule>& rule);

}  // namespace nilora
