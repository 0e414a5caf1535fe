#pragma once
// The start and end of the user's day: the pending greeting, the end-of-day
// question and the day already wrapped up. DayState is part of SchedulerState
// and guarded by its lock.

#include <cstdint>
#include <optional>
#include <string>

#include "clock/clock.h"

namespace nilora {

// The end-of-day question.
struct DayEndPrompt {
  enum class Phase { Asking, Later };
  Phase phase = Phase::Asking;
  int64_t later_at_ms = 0;  // meaningful in Phase::Later: ask again at this time
  LocalDateTime window_end;
  uint32_t times_asked = 1;
  bool done = false;
};

// The pending start-of-day greeting.
struct DayStart {
  std::string day;  // local day "YYYY-MM-DD"
  bool greet_now = false;
};

struct DayState {
  std::optional<std::string> current_day;  // local day of the last pass
  std::optional<DayStart> day_start;
  std::optional<DayEndPrompt> day_end;
  // No day-end question before this time: the user already wrapped up.
  std::optional<LocalDateTime> wrapped_until;
  // The days-together count last celebrated.
  std::optional<uint32_t> milestone;
};

}  // namespace nilora
