#pragma once
// Quiet mode and the pause of break check-ins. QuietState is part of
// SchedulerState and guarded by its lock.

#include <cstdint>
#include <optional>

namespace nilora {

struct QuietState {
  // Break check-ins are paused until this UTC epoch ms.
  std::optional<int64_t> paused_until;
  // Quiet mode (do not disturb) is on.
  bool dnd = false;
};

}  // namespace nilora
