#pragma once
// The user's idle time as the desktop session tells it on the session bus:
// GNOME's idle monitor (`org.gnome.Mutter.IdleMonitor`, GetIdletime in
// milliseconds), else the freedesktop screen-saver interface
// (`org.freedesktop.ScreenSaver`, GetSessionIdleTime in seconds). Inside a
// Wayland session the X server (XWayland) sees only the input sent to X
// windows; these services see the whole desktop.
//
// The bus is asked on a thread of its own every few seconds; `latest()` only
// reads the last answer, so a bus that is slow or hangs never holds the
// caller. A bus the process cannot reach, or one that does not answer within
// its limits, counts as one where nobody answers. All bus work is cancelled
// when the reader goes, so a bus that never answers cannot hold the program's
// end.
//
// The user's return after an absence: GNOME's idle monitor calls back at the
// first input (a user-active watch); elsewhere, and as a second line, an idle
// time that falls below the last one read is a return too.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/linux/return_wake.h"

typedef struct _GMainContext GMainContext;
typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace nilora {

struct DesktopIdleReading {
  bool asked = false;                   // one round of questions has ended
  std::optional<uint64_t> idle_secs;    // none: no service answered that round
};

class DesktopIdle {
 public:
  DesktopIdle();   // starts asking at once
  ~DesktopIdle();  // cancels the bus work in flight; ends at once
  DesktopIdle(const DesktopIdle&) = delete;
  DesktopIdle& operator=(const DesktopIdle&) = delete;

  DesktopIdleReading latest() const;

  void set_return_wake(std::function<void()> wake);
  // Calls the return wake at the first input after the reading `latest()`
  // last gave.
  void watch_for_return();

  // How long connecting to the bus (the socket, authentication and the
  // bus's greeting) may take before the round counts as unanswered.
  static constexpr unsigned kConnectLimitMs = 1500;

 private:
  void run();
  GDBusConnection* connect();
  void publish(std::optional<uint64_t> idle, bool returned);
  void wait_round();
  void nudge();
  static void on_watch_fired(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* args,
                             void* self);

  mutable std::mutex mutex_;
  DesktopIdleReading reading_;
  ReturnWake return_;
  GMainContext* context_ = nullptr;
  GCancellable* cancel_ = nullptr;  // cancelled when the reader goes
  std::atomic<bool> stop_{false};
  std::atomic<bool> nudged_{false};
  // The reader thread's own: the user-active watch in place, and whether it fired.
  uint32_t watch_ = 0;
  bool watch_fired_ = false;
  std::thread thread_;
};

// The session bus's address from the environment, without starting a bus:
// DBUS_SESSION_BUS_ADDRESS, else the per-user socket in XDG_RUNTIME_DIR. None
// when neither names one.
std::optional<std::string> session_bus_address();

// How the session bus takes a connection of ours (authentication and the
// bus's greeting), asked with a limit that is also the longest it blocks the
// caller.
enum class SessionBusAnswer {
  unknown,  // no bus is named, or it cannot be asked (no GIO)
  answers,
  refuses,  // the attempt failed within the limit: nothing listens there, say
  silent,   // no answer within the limit
};
SessionBusAnswer ask_session_bus(std::chrono::milliseconds limit);

}  // namespace nilora
