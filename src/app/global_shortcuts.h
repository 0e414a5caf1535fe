#pragma once
// The system-wide shortcuts of a Linux desktop. On X11 each combination is a
// passive key grab on the root window, taken over Qt's own connection with
// its Caps Lock and Num Lock variants; presses arrive through Qt's native
// event filter on the GUI thread. Wayland lets no program take keys for
// itself, so there every combination is refused; in a Wayland session the X
// server's grabs (XWayland) see keys only while an X window is active, which
// the host names as its limit.

#include <functional>
#include <memory>

#include "platform/key_combination.h"
#include "platform/shell.h"

namespace nilora {

// Told once per press of a registered combination, on the GUI thread. A key
// held down (the X server repeats it) counts as one press; releases are not
// reported.
using ShortcutPressed = std::function<void(const KeyCombination&)>;

// Needs the QGuiApplication to exist; call it on the GUI thread.
std::unique_ptr<ShortcutHost> make_linux_shortcut_host(ShortcutPressed on_press);

}  // namespace nilora
