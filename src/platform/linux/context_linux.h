#pragma once
// The user-context probe of a Linux desktop: idle time and screen saver from
// the X screen-saver extension, full screen from the window manager's hints on
// the active window, lock and remote state from the login manager, capture
// from the sound system and camera nodes.

#include <memory>

#include "context/user_context.h"

namespace nilora {

std::unique_ptr<ContextProbe> make_linux_context_probe();

}  // namespace nilora
