#pragma once
// The user's idle time from the Wayland compositor itself, over a Wayland
// connection of the program's own beside the X server it draws through: the
// compositor sees all of the user's input, XWayland only what goes to X
// windows. Where the compositor offers `ext_idle_notifier_v1` (else KDE's
// `org_kde_kwin_idle`), the program asks to be told when the user has been
// idle for a second and for the away time, and when input resumes.
//
// Those notices are events on a thread of its own; `latest()` reads what they
// made of the idle time. Nothing is polled: while the user is away the thread
// sleeps until input resumes.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/linux/return_wake.h"

namespace nilora {

struct WaylandIdleReading {
  // Known: the compositor was reached and has (or lacks) an idle protocol.
  bool known = false;
  bool offered = false;
  std::optional<uint64_t> idle_secs;  // while offered
  uint64_t resumes = 0;               // inputs after an idle time so far
};

class WaylandIdle {
 public:
  // The idle times it asks to hear of, in milliseconds: a short one that
  // tells a pause from typing, and the away time.
  WaylandIdle(uint32_t short_ms, uint32_t away_ms);
  ~WaylandIdle();  // ends at once
  WaylandIdle(const WaylandIdle&) = delete;
  WaylandIdle& operator=(const WaylandIdle&) = delete;

  WaylandIdleReading latest() const;
  void set_return_wake(std::function<void()> wake);
  // Calls the return wake at the first input after the reading that counted
  // `resumes_seen` resumes (at once when there was one since).
  void watch_for_return(uint64_t resumes_seen);

  struct Notice;

 private:
  void run();
  void on_idle(Notice& n);
  void on_resumed(Notice& n);

  const uint32_t timeouts_[2];
  mutable std::mutex mutex_;
  bool known_ = false;
  bool offered_ = false;
  // When each notice last said "idle" (steady clock), while it holds.
  std::optional<std::chrono::steady_clock::time_point> idle_since_[2];
  std::atomic<uint64_t> resumes_{0};
  ReturnWake return_;
  int stop_fd_ = -1;
  std::thread thread_;
};

}  // namespace nilora
