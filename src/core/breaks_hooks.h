#pragma once
// Binds what the health-break commands need of the scheduler.

#include "breaks/commands.h"
#include "scheduler/core_state.h"

namespace nilora {

BreaksHooks breaks_hooks(CoreState& core);

}  // namespace nilora
