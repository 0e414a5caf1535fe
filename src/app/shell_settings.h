#pragma once
// The settings the shell itself reads: the show rule on a second launch.

#include "scheduler/core_state.h"

namespace nilora::shell {

// The setting `showOnlyWhenNeeded`; off when it cannot be read.
bool show_only_when_needed(CoreState& state);

}  // namespace nilora::shell
