// The start-of-day greeting and the end-of-day question within the scheduler pass.
#include <algorithm>

#include "day/day.h"
#include "reminders/actions.h"
#include "reminders/reminder.h"
#include "scheduler/phases.h"
#include "storage/settings/scheduler_prefs.h"
#include "work/business_day.h"
#include "work/daily.h"
#include "work/summary.h"

namespace nilora {

namespace {

constexpr int64_t kHourMs = 3'600'000;

// A profile that cannot be read counts as chatty: the greeting goes out.
bool not_quiet_profile(sql::Connection& db) {
  // Only a profile that was read and says "quiet" gives false.
  auto profile = load_scheduler_profile(db);
  return !profile || profile->chattiness != "quiet";
}

}  // namespace

// Works on the greeting waiting in st.day_start. It is dropped when its day is over or the summary
// is switched off, stays for a later pass while something holds it back, and is taken once the
// counts have been read.
Status day_start_phase(PassFrame& f) {
  SchedulerState& st = f.st;
  const bool in_work = in_work_hours(f.prefs, f.now.local);
  if (!st.day_start) return {};
  if (st.day_start->day != f.today || !f.prefs.morning_summary) {
    st.day_start.reset();
    return {};
  }
  if (!st.day_start->greet_now || f.paused) return {};
  const bool counts_tasks = in_work && !st.wrapped_until;
  // Resting holds the greeting back only when tasks are not counted, that is outside work hours or
  // once wrapped_until is set.
  const bool hold = counts_tasks ? before_work_window(f.prefs, f.now.local)
                                 : before_work_window(f.prefs, f.now.local) || f.resting;
  if (hold) return {};
  if (!f.can_deliver || !f.spacing_ok()) {
    f.day_start_waiting = true;
    return {};
  }

  // Counted before the greeting is taken: a failed read leaves it for the
  // next pass instead of losing it for the day.
  auto today = build_reminders_today(f.conn, f.now);
  if (!today) return fail(today.error());
  DayStartMessage message;
  message.count = static_cast<uint32_t>(std::min<size_t>(today->upcoming.size(), UINT32_MAX));
  message.open = static_cast<uint32_t>(std::min<size_t>(today->open.size(), UINT32_MAX));
  for (const Reminder& r : today->upcoming) {
    auto at = reminder_effective_time(r);
    // A reminder without an effective time is still in the count but cannot set first_at.
    if (at && (!message.first_at || local_minutes(*at) < local_minutes(*message.first_at))) message.first_at = at;
  }
  if (counts_tasks) {
    auto tasks = open_task_counts(f.conn, f.now.local);
    if (!tasks) return fail(tasks.error());
    message.tasks = tasks->carried;
  }

  // Taken before the quiet check, so a greeting left out below is settled and not tried again on
  // the next pass.
  st.day_start.reset();
  st.welcome_until.reset();
  st.welcome_break_minutes.reset();
  // The sum is widened to 64 bits because three 32-bit counts could wrap round to 0.
  if (uint64_t{message.count} + message.open + message.tasks == 0 && !not_quiet_profile(f.conn)) return {};
  f.queue_prompt(std::move(message));
  return {};
}

Status day_end_phase(PassFrame& f) {
  SchedulerState& st = f.st;
  const auto window = day_end_window(f.prefs, f.now.local);
  // A different window end starts a fresh prompt with its count at 0; within the same window the
  // count and phase carry over from pass to pass.
  if (window && (!st.day_end || !(st.day_end->window_end == *window))) {
    DayEndPrompt fresh;
    fresh.window_end = *window;
    fresh.times_asked = 0;
    st.day_end = fresh;
  }
  if (!window || !st.day_end) return {};
  DayEndPrompt& prompt = *st.day_end;
  if (prompt.done || prompt.times_asked >= 2 || f.paused) return {};
  // A postponed question is due for one hour from later_at_ms, end excluded: with 1,000,000 it is
  // due up to 4,599,999 and then lapses.
  const bool due =
      (prompt.phase == DayEndPrompt::Phase::Asking && prompt.times_asked == 0) ||
      (prompt.phase == DayEndPrompt::Phase::Later && prompt.later_at_ms <= f.now.utc_ms &&
       f.now.utc_ms < prompt.later_at_ms + kHourMs);
  if (!due || st.wrapped_until) return {};
  if (!f.can_deliver || !f.spacing_ok()) {
    f.day_end_waiting = true;
    return {};
  }

  // All reads come before the prompt is counted, so a failed one does not use up one of the two
  // askings.
  const std::string day = format_local_day(business_day_time(f.now.local));
  auto plan = load_daily_plan(f.conn, day);
  if (!plan) return fail(plan.error());
  auto summary = day_summary_counts(f.conn, f.now);
  if (!summary) return fail(summary.error());
  auto planned = planned_open_tasks(f.conn, f.now.local);
  if (!planned) return fail(planned.error());
  if (plan->reviewed) {
    prompt.done = true;
    return {};
  }
  // After the first asking the phase is Asking with a count of 1, which is not due again until the
  // phase becomes Later. A count of 2 ends the asking for this window.
  prompt.times_asked += 1;
  prompt.phase = DayEndPrompt::Phase::Asking;
  f.queue_prompt(DayEndMessage{day_summary_to_json(*summary), *planned, prompt.times_asked >= 2});
  return {};
}

}  // namespace nilora
