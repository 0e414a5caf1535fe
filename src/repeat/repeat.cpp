/*
 * Converts repeat rules to and from JSON, finds the next occurrence of a rule and fits times into
 * the break hours. Parsing checks only the shape, so repeat_next tests the ranges itself before it
 * computes. Times are turned into whole-minute counts, worked on as integers and turned back, with
 * day and weekday taken by floor division. Intervals are solved by arithmetic, the other rules by
 * trying one day after another. Shifting into the break hours is a separate step that the caller
 * applies to the result.
 */
#include "repeat/repeat.h"

#include <array>
#include <limits>

#include "lib/args.h"

namespace nilora {
namespace {

// Indexed by the numeric value of Freq when writing and cast back to Freq when reading, so the
// order must match the enum.
constexpr std::array<std::string_view, 5> kWireNames = {"daily", "weekdays", "weekly", "monthly", "interval"};

// An empty key means the rule carries no value; both the writer and the parser rely on that.
std::string_view value_key(RepeatRule::Freq f) {
  switch (f) {
    case RepeatRule::Freq::Weekly: return "weekday";
    case RepeatRule::Freq::Monthly: return "day";
    case RepeatRule::Freq::Interval: return "minutes";
    default: return {};
  }
}

// How the JSON reader names an unexpected value in its messages.
std::string describe(const nlohmann::json& v) {
  using T = nlohmann::json::value_t;
  switch (v.type()) {
    case T::null: return "null";
    case T::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    // The JSON library keeps non-negative parsed integers as unsigned, so each kind is read
    // through its own type to print large values correctly.
    case T::number_integer: return "integer `" + std::to_string(v.get<int64_t>()) + "`";
    case T::number_unsigned: return "integer `" + std::to_string(v.get<uint64_t>()) + "`";
    case T::number_float: return "floating point `" + v.dump() + "`";
    case T::string: return "string " + caller_name(v.dump());
    case T::array: return "sequence";
    case T::object: return "map";
    default: return "value";
  }
}

// C++ division truncates toward zero, which would put negative counts in the wrong day.
// floor_div(-1, 1440) is -1, where plain division gives 0.
constexpr int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool day_matches(const RepeatRule& rule, int64_t day_count) {
  // Day 0 maps to weekday 4, a Thursday, with Sunday as 0. Day 3 gives 7 - 7 = 0, and day -5 gives
  // -1 + 7 = 6.
  int64_t wd = floor_div(day_count + 4, 7);
  wd = day_count + 4 - wd * 7;
  switch (rule.freq) {
    case RepeatRule::Freq::Daily: return true;
    case RepeatRule::Freq::Weekdays: return wd >= 1 && wd <= 5;
    case RepeatRule::Freq::Weekly: return wd == rule.value;
    case RepeatRule::Freq::Monthly: {
      LocalDateTime d = civil_from_minutes(day_count * 1440);
      // A day the month lacks falls back to its last day: 31 matches 30 April, and 28 or 29
      // February.
      uint32_t wanted = std::min<uint32_t>(rule.value, static_cast<uint32_t>(days_in_month(d.year, d.month)));
      return static_cast<uint32_t>(d.day) == wanted;
    }
    case RepeatRule::Freq::Interval: return false;
  }
  return false;
}

}  // namespace

nlohmann::ordered_json repeat_rule_to_json(const RepeatRule& rule) {
  nlohmann::ordered_json j;
  j["freq"] = kWireNames[static_cast<size_t>(rule.freq)];
  if (auto key = value_key(rule.freq); !key.empty()) j[std::string(key)] = rule.value;
  return j;
}

std::string repeat_rule_text(const RepeatRule& rule) { return repeat_rule_to_json(rule).dump(); }

// Three outcomes: a rule, an empty optional for JSON null, or an error message. Keys other than
// freq and the rule's own value key are ignored.
std::expected<std::optional<RepeatRule>, std::string> repeat_rule_from_value(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<RepeatRule>{};
  if (!value.is_object()) return std::unexpected("invalid type: " + describe(value) + ", expected internally tagged enum RepeatRule");
  auto tag = value.find("freq");
  if (tag == value.end()) return std::unexpected(std::string("missing field `freq`"));
  if (!tag->is_string()) return std::unexpected("invalid type: " + describe(*tag) + ", expected variant identifier");
  const auto& name = tag->get_ref<const std::string&>();
  RepeatRule rule;
  size_t index = 0;
  for (; index < kWireNames.size(); ++index) {
    if (kWireNames[index] == name) break;
  }
  if (index == kWireNames.size()) {
    return std::unexpected("unknown variant `" + caller_name(name) +
                           "`, expected one of `daily`, `weekdays`, `weekly`, `monthly`, `interval`");
  }
  rule.freq = static_cast<RepeatRule::Freq>(index);
  auto key = value_key(rule.freq);
  if (key.empty()) return std::optional<RepeatRule>{rule};
  auto field = value.find(std::string(key));
  if (field == value.end()) return std::unexpected("missing field `" + std::string(key) + "`");
  // Only integers pass, so 5.0 or true is a type error. Unsigned values are compared as uint64_t
  // first, because a huge one read as int64_t could turn negative.
  if (field->is_number_unsigned() || field->is_number_integer()) {
    bool fits = field->is_number_unsigned() ? field->get<uint64_t>() <= std::numeric_limits<uint32_t>::max()
                                            : field->get<int64_t>() >= 0 &&
                                                  field->get<int64_t>() <= std::numeric_limits<uint32_t>::max();
    if (!fits) return std::unexpected("invalid value: " + describe(*field) + ", expected u32");
    rule.value = static_cast<uint32_t>(field->get<int64_t>());
    return std::optional<RepeatRule>{rule};
  }
  return std::unexpected("invalid type: " + describe(*field) + ", expected u32");
}

std::optional<RepeatRule> repeat_rule_from_json(const std::optional<std::string>& column) {
  if (!column) return std::nullopt;
  auto parsed = nlohmann::json::parse(*column, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return std::nullopt;
  // The first test catches a parse error and the second an empty result; a stored JSON null passes
  // as success with no rule inside.
  auto rule = repeat_rule_from_value(parsed);
  if (!rule) return std::nullopt;
  return *rule;
}

bool repeat_rule_in_range(const RepeatRule& rule) {
  switch (rule.freq) {
    case RepeatRule::Freq::Daily:
    case RepeatRule::Freq::Weekdays: return true;
    case RepeatRule::Freq::Weekly: return rule.value <= 6;
    case RepeatRule::Freq::Monthly: return rule.value >= 1 && rule.value <= 31;
    case RepeatRule::Freq::Interval: return rule.value >= 5 && rule.value <= 10080;
  }
  return false;
}

int32_t weekday_of(const LocalDateTime& t) {
  int64_t d = days_from_civil(t) + 4;
  return static_cast<int32_t>(d - floor_div(d, 7) * 7);
}

int32_t days_in_month(int32_t year, int32_t month) {
  switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    default: return 31;
  }
}

int64_t last_local_minute() {
  static const int64_t last = local_minutes(LocalDateTime{9999, 12, 31, 23, 59});
  return last;
}

Result<std::optional<LocalDateTime>> repeat_next(const RepeatRule& rule, const LocalDateTime& anchor,
                                                 const LocalDateTime& from) {
  // Only a damaged row can hold such a rule; a zero interval must not divide
  // and an impossible weekday must not search.
  if (!repeat_rule_in_range(rule)) return fail(AppError::invalid("repeat rule out of range"));
  const int64_t a = local_minutes(anchor);
  const int64_t f = local_minutes(from);
  const int64_t last = last_local_minute();

  if (rule.freq == RepeatRule::Freq::Interval) {
    const int64_t n = rule.value;
    // Before the anchor, the anchor itself is next. Otherwise the whole intervals passed are
    // counted and one is added, which keeps the result strictly after from: anchor 09:00, 45
    // minutes and from 10:30 give 90 / 45 + 1 = 3 intervals, so 11:15.
    int64_t next = f < a ? a : a + n * (floor_div(f - a, n) + 1);
    if (next > last) return std::optional<LocalDateTime>{};
    return std::optional<LocalDateTime>{civil_from_minutes(next)};
  }

  const int64_t anchor_day = floor_div(a, 1440);
  const int64_t time_of_day = a - anchor_day * 1440;
  // Starting no earlier than the anchor's day keeps occurrences from preceding it. The anchor's
  // day must still match the rule, so a weekly Monday rule anchored on a Wednesday first comes the
  // Monday after.
  const int64_t start_day = std::max(anchor_day, floor_div(f, 1440));
  const int64_t last_day = floor_div(last, 1440);
  // The bound only guarantees an end: an in-range weekly rule matches within 7 days, and a monthly
  // one in every month thanks to the shortened last day.
  for (int64_t i = 0; i < 400; ++i) {
    const int64_t day = start_day + i;
    if (day > last_day) return std::optional<LocalDateTime>{};
    if (!day_matches(rule, day)) continue;
    const int64_t candidate = day * 1440 + time_of_day;
    // Only the first day tried can fail this test, when its time has already been reached. Monthly
    // on 31, asked from 31 January at that very time, moves on to the last day of February and
    // later to 31 March, since the rule's value is never lowered.
    if (candidate > f) return std::optional<LocalDateTime>{civil_from_minutes(candidate)};
  }
  return fail(AppError::invalid("every repeat rule matches within a year"));
}

BreakHours break_hours_window(std::string_view active_from, std::string_view active_until) {
  return BreakHours{parse_clock_time(active_from).value_or(0), parse_clock_time(active_until).value_or(0)};
}

// The end minute is outside the window. When start is not below end, the window runs over
// midnight: 22:00 to 06:00 holds 23:30 and 05:59 but not 06:00. Equal bounds make one of the two
// tests true for every minute.
bool inside_break_hours(const BreakHours& w, int32_t m) {
  if (w.start < w.end) return w.start <= m && m < w.end;
  return m >= w.start || m < w.end;
}

std::optional<LocalDateTime> shift_into_break_hours(const BreakHours& w, const LocalDateTime& t) {
  const int32_t m = t.hour * 60 + t.minute;
  if (inside_break_hours(w, m)) return t;
  const int64_t day_start = days_from_civil(t) * 1440;
  // For 08:00 to 21:00, 07:00 (420) moves to 480 on the same day, and 21:30 (1290) to 1440 + 480,
  // which is 08:00 the next day.
  const int64_t shifted = w.start > m ? day_start + w.start : day_start + 1440 + w.start;
  if (shifted > last_local_minute()) return std::nullopt;
  return civil_from_minutes(shifted);
}

bool keeps_break_hours(const std::optional<RepeatRule>& rule) {
  // An interval of exactly 1440 minutes is not kept inside the window, and neither is a missing
  // rule.
  return rule && rule->freq == RepeatRule::Freq::Interval && rule->value < 1440;
}

}  // namespace nilora
