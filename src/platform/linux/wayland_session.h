#pragma once
// Whether the desktop session is a Wayland one. There an X server beside it
// (XWayland) serves the X programs only: it sees no input sent to the others,
// its active window is never theirs, and its key grabs see keys only while an
// X window has the focus.

#include <cstdlib>
#include <string_view>

namespace nilora {

// XDG_SESSION_TYPE says "wayland", or WAYLAND_DISPLAY is set beside DISPLAY.
inline bool in_wayland_session() {
  const char* type = std::getenv("XDG_SESSION_TYPE");
  if (type && std::string_view(type) == "wayland") return true;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland && *wayland;
}

}  // namespace nilora
