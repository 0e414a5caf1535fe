#pragma once
// The focus commands: work_focus_start, focus_start and focus_stop.

#include <functional>

#include "breaks/state.h"
#include "focus/state.h"
#include "lib/commands.h"
#include "lib/error.h"

namespace nilora {

// The parts of the scheduler's memory a focus command changes, reached under
// the scheduler's one lock (taken after the connection lock).
struct FocusParts {
  FocusState& focus;
  BreaksState& breaks;
};
using FocusLock = std::function<Status(const std::function<Status(FocusParts)>& body)>;

void register_focus_commands(CommandTable& table, FocusLock lock);

}  // namespace nilora
