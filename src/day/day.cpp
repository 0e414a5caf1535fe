/*
 * Works out where the present moment lies in the user's working day and applies the answer to the
 * end-of-day question. Window arithmetic is done in whole local minutes and turned back into
 * calendar times at the end, which carries it over midnight and month ends. The day_end_answer
 * command ties the parts together: it takes the connection lock, then the scheduler lock, loads
 * the settings, changes the day state, and wakes the scheduler once both locks are free.
 */
#include "day/day.h"

#include <algorithm>
#include <string>

#include "storage/app_state.h"
#include "storage/settings/store.h"
#include "work/business_day.h"

namespace nilora {

namespace {

constexpr int64_t kDayMinutes = 1440;
constexpr int64_t kHourMs = 3'600'000;

// The second modulo keeps the result within 0 to 6 for negative day numbers too: -5 gives (-1 % 7
// + 7) % 7 = 6. Day number 0 gives 4, so counting from 1 January 1970, a Thursday, Sunday is 0.
int64_t weekday(const LocalDateTime& t) { return ((days_from_civil(t) + 4) % 7 + 7) % 7; }

int64_t day_start_minutes(const LocalDateTime& t) { return local_minutes(t) - (t.hour * 60 + t.minute); }

}  // namespace

std::vector<WorkWindow> work_windows(const Prefs& prefs, const LocalDateTime& now) {
  std::vector<WorkWindow> out;
  if (!prefs.work_hours) return out;
  auto from = parse_clock_time(prefs.work_from);
  auto until = parse_clock_time(prefs.work_until);
  // Both times must be five characters long, so "9:00" yields no window even if it parses.
  if (!from || !until || prefs.work_from.size() != 5 || prefs.work_until.size() != 5) return out;
  // Wraps an end that lies before the start into the next day: 22:00 to 06:00 is 360 - 1320 =
  // -960, which becomes 480 minutes. Equal times give length 0, not a full day.
  const int64_t length = ((*until - *from) % kDayMinutes + kDayMinutes) % kDayMinutes;
  const int64_t now_min = local_minutes(now);
  // Yesterday comes first, so that at 02:00 a shift begun at 22:00 is still found.
  for (int64_t back : {kDayMinutes, int64_t{0}}) {
    const LocalDateTime d = civil_from_minutes(now_min - back);
    const auto wd = static_cast<uint8_t>(weekday(d));
    // Only the starting day is looked up in work_days: a Friday night shift still counts on
    // Saturday morning when Saturday is not listed.
    if (std::find(prefs.work_days.begin(), prefs.work_days.end(), wd) == prefs.work_days.end()) continue;
    const int64_t start = day_start_minutes(d) + *from;
    out.push_back({civil_from_minutes(start), civil_from_minutes(start + length)});
  }
  return out;
}

// The end minute is already outside, so a window of length 0 never matches.
bool in_work_hours(const Prefs& prefs, const LocalDateTime& now) {
  const int64_t m = local_minutes(now);
  for (const WorkWindow& w : work_windows(prefs, now))
    if (local_minutes(w.start) <= m && m < local_minutes(w.end)) return true;
  return false;
}

// Only today's window can still be ahead, as yesterday's start has passed. With night shifts this
// can be true together with in_work_hours: at 02:00 one shift is running while tonight's lies
// ahead.
bool before_work_window(const Prefs& prefs, const LocalDateTime& now) {
  const int64_t m = local_minutes(now);
  for (const WorkWindow& w : work_windows(prefs, now))
    if (m < local_minutes(w.start)) return true;
  return false;
}

std::optional<LocalDateTime> day_end_window(const Prefs& prefs, const LocalDateTime& now) {
  const int64_t m = local_minutes(now);
  for (const WorkWindow& w : work_windows(prefs, now)) {
    const int64_t end = local_minutes(w.end);
    // For an end at 18:00 this holds from 17:45 through 18:59.
    if (end - 15 <= m && m < end + 60) return w.end;
  }
  return std::nullopt;
}

LocalDateTime next_active_from(const Prefs& prefs, const LocalDateTime& now) {
  // An unreadable time counts as midnight, which is never later than now, so the result is then
  // the coming midnight.
  const int64_t at = parse_clock_time(prefs.active_from).value_or(0);
  const int64_t today = day_start_minutes(now);
  const int64_t m = now.hour * 60 + now.minute;
  // The comparison is strict: with 08:00 set, 07:59 gives today and 08:00 itself gives tomorrow.
  return civil_from_minutes(today + at + (at > m ? 0 : kDayMinutes));
}

Result<OpenTaskCounts> open_task_counts(sql::Connection& db, const LocalDateTime& now) {
  const std::string day = format_local_day(business_day_time(now));
  // A task without a planned day is carried only if it was created before today, since comparing
  // NULL with the day never holds. A task planned for today but created earlier counts in both
  // sums, so the two must not be added up as a total. COALESCE turns the NULL that SUM gives for
  // no rows into 0.
  auto st = db.prepare(
      "SELECT COALESCE(SUM(CASE WHEN (planned_for IS NULL OR planned_for <= ?1) AND "
      "(planned_for < ?1 OR created_day < ?1) THEN 1 ELSE 0 END), 0), "
      "COALESCE(SUM(CASE WHEN planned_for = ?1 THEN 1 ELSE 0 END), 0) "
      "FROM work_tasks WHERE deleted_at IS NULL AND completed = 0");
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(day); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  OpenTaskCounts out;
  if (!*row) return out;
  auto carried = st->get_int64(0);
  if (!carried) return fail(carried.error());
  auto planned = st->get_int64(1);
  if (!planned) return fail(planned.error());
  // Clamped before narrowing, so a count beyond 32 bits stays at the maximum and does not wrap
  // round.
  out.carried = static_cast<uint32_t>(std::clamp<int64_t>(*carried, 0, UINT32_MAX));
  out.planned = static_cast<uint32_t>(std::clamp<int64_t>(*planned, 0, UINT32_MAX));
  return out;
}

Result<uint32_t> planned_open_tasks(sql::Connection& db, const LocalDateTime& now) {
  const std::string day = format_local_day(business_day_time(now));
  auto n = db.query_int64(
      "SELECT COUNT(*) FROM work_tasks WHERE deleted_at IS NULL AND planned_for = ?1 AND completed = 0", day);
  if (!n) return fail(n.error());
  return static_cast<uint32_t>(std::clamp<int64_t>(n->value_or(0), 0, UINT32_MAX));
}

Status answer_day_end(DayParts p, const Prefs& prefs, const ClockReading& now, std::string_view choice) {
  // The choice is checked before anything changes, so that a wrong word does
  // not leave behind a prompt that silences this evening's question.
  if (choice != "wrap" && choice != "later" && choice != "resume" && choice != "dismissed")
    return fail(AppError::invalid("unknown choice"));
  DayState& d = p.day;
  // An answer can arrive with no question on record. The prompt made here counts as asked once, so
  // "later" still earns a delay.
  if (!d.day_end) {
    DayEndPrompt prompt;
    prompt.window_end = day_end_window(prefs, now.local).value_or(now.local);
    prompt.times_asked = 1;
    d.day_end = prompt;
  }
  DayEndPrompt& prompt = *d.day_end;
  // Wrapping up also drops the nudges already waiting and the one due after a call, so none of
  // them surfaces later.
  if (choice == "wrap") {
    prompt.done = true;
    d.wrapped_until = next_active_from(prefs, now.local);
    p.breaks.pending_kinds.clear();
    p.breaks.pending_since.reset();
    p.after_call_due_at.reset();
  } else if (choice == "later") {
    // The first "later" puts the question off by an hour; from the second asking on it closes the
    // question. The count is only read here, not raised.
    if (prompt.times_asked >= 2) {
      prompt.done = true;
    } else {
      prompt.phase = DayEndPrompt::Phase::Later;
      prompt.later_at_ms = now.utc_ms + kHourMs;
    }
  } else if (choice == "resume") {
    // Lifts the wrap-up alone; the prompt's done flag stays as it was.
    d.wrapped_until.reset();
  } else {
    prompt.done = true;
  }
  return {};
}

void register_day_commands(CommandTable& table, DayLock lock) {
  table.add("day_end_answer", [lock](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto choice = args.text("choice");
    if (!args.ok()) return refuse(args);
    // The inner function confines both locks, so they are released before the scheduler is woken
    // and the change is announced.
    Status r = [&]() -> Status {
      auto held = app.db.file.lock_and_check();
      if (!held) return fail(held.error());
      return lock([&](DayParts parts) -> Status {
        const ClockReading now = app.now();
        auto prefs = load_settings(**held);
        if (!prefs) return fail(prefs.error());
        return answer_day_end(parts, *prefs, now, *choice);
      });
    }();
    if (!r) return to_reply(r);
    app.wake_scheduler();
    emit_changed(app, "quiet");
    return to_reply(r);
  });
}

}  // namespace nilora
