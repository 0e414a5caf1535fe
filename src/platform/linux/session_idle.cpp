#include "platform/linux/session_idle.h"

#include "scheduler/pass_rules.h"

namespace nilora {

// A second's pause already tells a pause from typing; the away time is asked
// for too, so that an absence that began before the program asked is known
// for what it is.
SessionIdle::SessionIdle() : wayland_(1000, static_cast<uint32_t>(kAwayIdleSecs * 1000)) {}

SessionIdle::Reading SessionIdle::latest() {
  const WaylandIdleReading w = wayland_.latest();
  resumes_seen_ = w.resumes;
  from_wayland_ = w.offered;
  if (w.offered) return {.asked = true, .idle_secs = w.idle_secs};
  if (!w.known) return {};
  if (!bus_) {
    bus_ = std::make_unique<DesktopIdle>();
    bus_->set_return_wake(wake_);
  }
  const DesktopIdleReading b = bus_->latest();
  return {.asked = b.asked, .idle_secs = b.idle_secs};
}

void SessionIdle::set_return_wake(std::function<void()> wake) {
  wake_ = wake;
  wayland_.set_return_wake(wake);
  if (bus_) bus_->set_return_wake(std::move(wake));
}

void SessionIdle::watch_for_return() {
  if (from_wayland_)
    wayland_.watch_for_return(resumes_seen_);
  else if (bus_)
    bus_->watch_for_return();
}

}  // namespace nilora
