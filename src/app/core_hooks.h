#pragma once
// The few things the shell asks of the core outside the page commands: the
// settings it needs at start-up, on a second launch and on the way out.

#include <optional>

#include "lib/state.h"

namespace nilora {
class App;
}

namespace nilora::shell {

// The saved pet anchor (the setting `petPosition`), if any.
std::optional<Anchor> load_pet_position(App& app);

// At the exit request: stores `current_anchor` as the setting `petPosition`
// when it differs from `saved_anchor`, without a change event.
void store_pet_position_if_moved(AppState& state);

// The setting `showOnlyWhenNeeded`; off when it cannot be read.
bool show_only_when_needed(App& app);

}  // namespace nilora::shell
