#pragma once
// The user's idle time as the desktop session tells it on the session bus:
// GNOME's idle monitor (`org.gnome.Mutter.IdleMonitor`, GetIdletime in
// milliseconds), else the freedesktop screen-saver interface
// (`org.freedesktop.ScreenSaver`, GetSessionIdleTime in seconds, as KDE
// offers it). Inside a Wayland session the X server (XWayland) sees only the
// input sent to X windows; these services see the whole desktop.
//
// The bus is asked on a thread of its own every few seconds; `latest()` only
// reads the last answer, so a bus that is slow or hangs never holds the
// caller. A bus the process cannot reach counts as one where nobody answers.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace nilora {

struct DesktopIdleReading {
  bool asked = false;                   // one round of questions has ended
  std::optional<uint64_t> idle_secs;    // none: no service answered that round
};

class DesktopIdle {
 public:
  DesktopIdle();   // starts asking at once
  ~DesktopIdle();  // waits for a call in flight (a second at most)
  DesktopIdle(const DesktopIdle&) = delete;
  DesktopIdle& operator=(const DesktopIdle&) = delete;

  DesktopIdleReading latest() const;

 private:
  void run(std::stop_token stop);

  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  DesktopIdleReading reading_;
  std::jthread thread_;
};

// The session bus's address from the environment, without starting a bus:
// DBUS_SESSION_BUS_ADDRESS, else the per-user socket in XDG_RUNTIME_DIR. None
// when neither names one.
std::optional<std::string> session_bus_address();

}  // namespace nilora
