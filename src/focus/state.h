#pragma once
// Focus sessions: the running session and a finished one still to be reported. FocusState is part of SchedulerState and
// guarded by its lock.

#include <cstdint>
#include <optional>
#include <string>

#include "work/focus.h"

namespace nilora {

// The running focus session.
struct FocusRun {
  FocusSession session;
  int64_t ends_at_ms = 0;
  uint32_t planned_minutes = 0;
};

// A finished focus session still to be reported.
struct FocusDone {
  uint32_t minutes = 0;
  std::optional<std::string> task_id;
};

struct FocusState {
  std::optional<FocusRun> focus;
  std::optional<FocusDone> focus_done;
  // Set once the first pass has restored the open session from the database.
  bool focus_loaded = false;
};

}  // namespace nilora
