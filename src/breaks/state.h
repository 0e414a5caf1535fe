#pragma once
// What the scheduler remembers of the health breaks between passes. It is
// part of SchedulerState and guarded by its lock. Times in ms are UTC epoch
// milliseconds.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "storage/settings/nudge_kind.h"

namespace nilora {

struct BreaksState {
  // Active seconds counted towards each kind since it was last shown.
  std::array<int64_t, kNudgeKindCount> active_secs{};
  // Check-ins of each kind skipped in a row.
  std::array<uint32_t, kNudgeKindCount> skip_streak{};
  // Kinds that are due and wait for a natural pause, oldest first.
  std::vector<NudgeKind> pending_kinds;
  std::optional<int64_t> pending_since;
  // The shortest interval among the enabled kinds.
  std::optional<int64_t> min_interval_ms;
  std::optional<uint32_t> welcome_break_minutes;
  bool break_shown = false;
};

}  // namespace nilora
