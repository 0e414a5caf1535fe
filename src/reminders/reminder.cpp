/*
 * Turns reminders into JSON and computes when they are delivered. Creation goes through
 * reminder_next_due and a delivery through rearm_after_delivery; both get the raw occurrence from
 * repeat_next and then pass it to keep_in_break_hours. Nothing here writes to storage, so the
 * caller has to save the returned times.
 */
#include "reminders/reminder.h"

#include "lib/text.h"

namespace nilora {
namespace {

nlohmann::ordered_json optional_minute(const std::optional<LocalDateTime>& t) {
  if (!t) return nullptr;
  return format_local_minute(*t);
}

}  // namespace

LocalDateTime add_minutes(const LocalDateTime& t, int64_t minutes) {
  return civil_from_minutes(local_minutes(t) + minutes);
}

bool before(const LocalDateTime& a, const LocalDateTime& b) { return local_minutes(a) < local_minutes(b); }

nlohmann::ordered_json reminder_to_json(const Reminder& r) {
  nlohmann::ordered_json j;
  j["id"] = r.id;
  j["text"] = r.text;
  j["due"] = format_local_minute(r.due);
  j["repeat"] = r.repeat ? repeat_rule_to_json(*r.repeat) : nlohmann::ordered_json(nullptr);
  j["status"] = r.status;
  j["nextDue"] = optional_minute(r.next_due);
  j["snoozedUntil"] = optional_minute(r.snoozed_until);
  j["afterCall"] = r.after_call;
  return j;
}

nlohmann::ordered_json reminders_to_json(const std::vector<Reminder>& reminders) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& r : reminders) list.push_back(reminder_to_json(r));
  return list;
}

std::optional<LocalDateTime> reminder_effective_time(const Reminder& r) {
  // The comparison is strict, so equal times fall through to next_due.
  if (r.next_due && r.snoozed_until) return before(*r.snoozed_until, *r.next_due) ? r.snoozed_until : r.next_due;
  return r.next_due ? r.next_due : r.snoozed_until;
}

Result<std::string> clean_reminder_text(std::string_view text) {
  // Collapsing comes first, so text of nothing but white space is refused and the limit applies to
  // the cleaned form.
  std::string cleaned = collapse_whitespace(text);
  if (cleaned.empty()) return fail(AppError::invalid("text is empty"));
  if (utf8_length(cleaned) > kReminderTextMax) return fail(AppError::invalid("text is too long"));
  return cleaned;
}

Result<std::optional<LocalDateTime>> keep_in_break_hours(const BreakHoursSource& hours,
                                                         const std::optional<RepeatRule>& rule,
                                                         const LocalDateTime& t) {
  if (!keeps_break_hours(rule)) return std::optional<LocalDateTime>{t};
  auto window = hours();
  if (!window) return fail(window.error());
  return shift_into_break_hours(*window, t);
}

Result<LocalDateTime> reminder_next_due(const BreakHoursSource& hours, const LocalDateTime& now,
                                        const LocalDateTime& due, const std::optional<RepeatRule>& rule) {
  // A due time equal to the current minute is not ahead: a one-time reminder is refused, a
  // repeating one moves to its next occurrence.
  const bool ahead = before(now, due);
  if (!rule) {
    if (!ahead) return fail(AppError::invalid("that time has already passed"));
    return due;
  }
  if (!repeat_rule_in_range(*rule)) return fail(AppError::invalid("repeat rule out of range"));
  // repeat_next looks strictly after its last argument, so starting one minute before due lets due
  // itself be the answer. A daily rule due at 09:00 searches from 08:59 and gives 09:00 that day.
  auto next = ahead ? repeat_next(*rule, due, add_minutes(due, -1)) : repeat_next(*rule, due, now);
  if (!next) return fail(next.error());
  // A rule with no occurrence left before year 10000 has nothing to wait for.
  if (!*next) return fail(AppError::invalid("that time has already passed"));
  auto kept = keep_in_break_hours(hours, rule, **next);
  if (!kept) return fail(kept.error());
  if (!*kept) return fail(AppError::invalid("that time has already passed"));
  return **kept;
}

Result<Rearmed> rearm_after_delivery(const BreakHoursSource& hours, const Reminder& r, const LocalDateTime& now) {
  Rearmed out;
  if (r.snoozed_until && before(now, *r.snoozed_until)) out.snoozed_until = r.snoozed_until;
  // When only the snooze has come due, the next due time is still ahead and stays as it is.
  if (r.next_due && before(now, *r.next_due)) {
    out.next_due = r.next_due;
  } else if (r.next_due && r.repeat) {
    // Counting from r.due instead of r.next_due keeps the phase when an earlier occurrence was
    // shifted or delivered late. With a 45-minute interval due at 09:00 and now at 10:00, the next
    // is 10:30, and missed occurrences are not made up one by one.
    auto next = repeat_next(*r.repeat, r.due, now);
    if (next && *next) {
      auto kept = keep_in_break_hours(hours, r.repeat, **next);
      if (!kept) return fail(kept.error());
      out.next_due = *kept;
    }
    // A damaged rule or one past year 9999: the reminder stays, without a time.
  }
  return out;
}

}  // namespace nilora
