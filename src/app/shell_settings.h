#pragma once
// The settings the shell itself reads and writes: the pet's saved place at
// start-up and on the way out, and the show rule on a second launch.

#include <optional>

#include "scheduler/core_state.h"

namespace nilora::shell {

// The saved pet anchor (the setting `petPosition`); nothing when none is
// saved or the settings cannot be read.
std::optional<Anchor> load_pet_position(CoreState& state);

// Stores `current_anchor` as the setting `petPosition` when it differs from
// `saved_anchor`, without a change event, and then copies it to
// `saved_anchor`. A failed write keeps the old one.
void store_pet_position_if_moved(CoreState& state);

// The setting `showOnlyWhenNeeded`; off when it cannot be read.
bool show_only_when_needed(CoreState& state);

}  // namespace nilora::shell
