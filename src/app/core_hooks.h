#pragma once
// The few things the shell asks of the core outside the page commands: the
// settings it needs at start-up, on a second launch and on the way out.

#include <optional>

#include <QPoint>

namespace nilora {
class App;
}

namespace nilora::shell {

// The saved pet anchor (x and the window's bottom y, physical pixels), if any.
std::optional<QPoint> load_pet_position(App& app);

// Stores the pet anchor as the setting `petPosition` without a change event.
// Answers whether it was stored.
bool store_pet_position(App& app, QPoint anchor);

// The setting `showOnlyWhenNeeded`; off when it cannot be read.
bool show_only_when_needed(App& app);

}  // namespace nilora::shell
