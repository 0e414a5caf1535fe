/*
 * Pure functions that turn plain values into the pass's decisions. They keep no state:
 * compute_retry takes waiting_since in and hands it back, and the caller stores it for the next
 * pass. The retry hint then feeds compute_sleep, where the shortest of the applicable waits wins.
 */
#include "scheduler/pass_rules.h"

#include <algorithm>
#include <array>

#include "repeat/repeat.h"

namespace nilora {

int64_t spacing_ms(std::optional<int64_t> min_interval_ms) {
  if (!min_interval_ms) return kMaxSpacingMs;
  return std::min(*min_interval_ms, kMaxSpacingMs);
}

bool spacing_allows(std::optional<int64_t> last_prompt_at, int64_t now_ms, int64_t spacing) {
  return !last_prompt_at || now_ms - *last_prompt_at >= spacing;
}

int64_t seconds_until(const ClockReading& now, const LocalDateTime& t) {
  // At 10:14:20 a time of 10:15 gives 60 - 20 = 40.
  const int64_t diff = (local_minutes(t) - local_minutes(now.local)) * 60 - now.second;
  return diff < 0 ? 0 : diff;
}

bool is_milestone_day(int64_t days) {
  static constexpr std::array<int64_t, 7> kDays = {3, 7, 14, 30, 50, 100, 365};
  return std::find(kDays.begin(), kDays.end(), days) != kDays.end();
}

bool within_break_hours(std::string_view active_from, std::string_view active_until, const LocalDateTime& at) {
  return inside_break_hours(break_hours_window(active_from, active_until), at.hour * 60 + at.minute);
}

Gates compute_gates(const GateInput& in) {
  Gates g;
  g.meeting = in.in_call || in.quiet_time || in.dnd || in.busy;
  g.hold_reminders = g.meeting || in.focus_running || in.not_present;
  g.hold_prompts = g.hold_reminders || in.unknown;
  // A set dnd or a running focus session holds messages without setting blocked.
  g.blocked = in.not_present || in.busy || in.quiet_time || in.in_call;
  return g;
}

RetryHint compute_retry(const RetryInput& in) {
  RetryHint out{.retry_secs = std::nullopt, .waiting_since = in.waiting_since};
  const bool spacing_ok = in.focus_done_waiting || spacing_allows(in.last_prompt_at, in.now_ms, in.spacing);
  const bool eligible = in.message_waiting && !in.hold_prompts && !in.away;
  if (!(eligible && spacing_ok)) out.waiting_since.reset();
  if (!eligible) return out;
  if (!spacing_ok) {
    // last_prompt_at is set here, since without it the spacing is met. The added second rounds up:
    // 1500 ms left gives 2, so the next pass does not come too early.
    out.retry_secs = (*in.last_prompt_at + in.spacing - in.now_ms) / 1000 + 1;
    return out;
  }
  if (!out.waiting_since) out.waiting_since = in.now_ms;
  // After ten minutes of waiting the hint ends and the normal sleep applies.
  if (in.now_ms - *out.waiting_since < kRetryHurryMs) out.retry_secs = 2;
  return out;
}

int64_t compute_sleep(const ClockReading& now, const SleepInput& in) {
  int64_t s = 60;
  if (in.earliest_due) s = std::min(s, seconds_until(now, *in.earliest_due));
  if (in.focus_ends_at_ms) {
    const int64_t left = *in.focus_ends_at_ms - now.utc_ms;
    s = std::min(s, (left < 0 ? 0 : left) / 1000);
  }
  if (in.retry_secs) s = std::min(s, *in.retry_secs);
  if (in.blocked_with_held) s = std::min<int64_t>(s, 15);
  // With 400 ms of focus left the division gives 0; one second keeps the loop from spinning.
  if (s <= 0) s = 1;
  return s;
}

}  // namespace nilora
