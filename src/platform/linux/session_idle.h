#pragma once
// The user's idle time in a Wayland session, where the X server beside it
// (XWayland) sees only the input sent to X programs: the compositor's idle
// notices over a Wayland connection of the program's own where it offers them
// (KDE Plasma), else the desktop's idle monitor on the session bus (GNOME),
// else nobody tells.
//
// Not thread-safe: the probe calls it under its own lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/linux/desktop_idle.h"
#include "platform/linux/wayland_idle.h"

namespace nilora {

class SessionIdle {
 public:
  SessionIdle();

  struct Reading {
    bool asked = false;               // every source has answered once
    std::optional<uint64_t> idle_secs;  // none: nobody tells
  };
  Reading latest();

  void set_return_wake(std::function<void()> wake);
  // At the first input after the last reading.
  void watch_for_return();

 private:
  WaylandIdle wayland_;
  std::unique_ptr<DesktopIdle> bus_;  // made once the compositor turns out to tell nothing
  std::function<void()> wake_;
  uint64_t resumes_seen_ = 0;
  bool from_wayland_ = false;  // the last reading came from the compositor
};

}  // namespace nilora
