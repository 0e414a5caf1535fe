#pragma once
// The arithmetic of a scheduler pass, apart from any lock or database: how
// far apart check-ins must be, how long to sleep, when to hurry the next pass,
// and who may be interrupted.

#include <cstdint>
#include <optional>
#include <string_view>

#include "clock/clock.h"
#include "context/user_context.h"

namespace nilora {

inline constexpr int64_t kMaxSpacingMs = 600'000;
inline constexpr int64_t kLongGapMs = 180'000;
inline constexpr int64_t kWelcomeReturnMs = 300'000;
inline constexpr int64_t kGreetAfterAbsenceMs = 14'400'000;
inline constexpr int64_t kWelcomeWindowMs = 120'000;
inline constexpr int64_t kWelcomeBreakLimitMs = 7'200'000;
inline constexpr uint64_t kAwayIdleSecs = 300;
inline constexpr int64_t kRetryHurryMs = 600'000;

// The least time between two check-in-type messages: the shortest enabled
// break interval, at most ten minutes; ten minutes when no break is enabled.
int64_t spacing_ms(std::optional<int64_t> min_interval_ms);
bool spacing_allows(std::optional<int64_t> last_prompt_at, int64_t now_ms, int64_t spacing);

// Whole seconds from now (to the local second) until local minute `t`; 0 when past.
int64_t seconds_until(const ClockReading& now, const LocalDateTime& t);

bool is_milestone_day(int64_t days_together);

// Break hours from "HH:MM" texts (an unreadable text counts as 00:00); equal
// ends mean the whole day, a start after the end runs over midnight.
bool within_break_hours(std::string_view active_from, std::string_view active_until, const LocalDateTime& at);

// Who may be interrupted this pass.
struct Gates {
  bool meeting = false;         // in a call, quiet time, quiet mode or full screen
  bool hold_reminders = false;  // meeting, focus running or not present
  bool hold_prompts = false;    // hold_reminders or an unreadable context
  bool blocked = false;         // not present, full screen, quiet time or in a call
};
struct GateInput {
  bool in_call = false;
  bool quiet_time = false;
  bool dnd = false;
  bool busy = false;
  bool not_present = false;
  bool unknown = false;
  bool focus_running = false;
};
Gates compute_gates(const GateInput& in);

// The user is typing (under 3 s idle) or away (300 s or more): no check-in.
inline bool idle_allows_prompt(uint64_t idle_secs) { return idle_secs >= kPausingIdleSecs && idle_secs < kAwayIdleSecs; }

// The retry hint brings the next pass forward while a message waits.
struct RetryInput {
  bool message_waiting = false;
  bool focus_done_waiting = false;  // ignores spacing
  bool hold_prompts = false;
  bool away = false;
  std::optional<int64_t> last_prompt_at;
  int64_t spacing = kMaxSpacingMs;
  int64_t now_ms = 0;
  std::optional<int64_t> waiting_since;
};
struct RetryHint {
  std::optional<int64_t> retry_secs;
  std::optional<int64_t> waiting_since;
};
RetryHint compute_retry(const RetryInput& in);

// Seconds to sleep, 1 to 60, before the full-screen cap.
struct SleepInput {
  std::optional<LocalDateTime> earliest_due;  // the next reminder's local time
  std::optional<int64_t> focus_ends_at_ms;
  std::optional<int64_t> retry_secs;
  bool blocked_with_held = false;
};
int64_t compute_sleep(const ClockReading& now, const SleepInput& in);

}  // namespace nilora
