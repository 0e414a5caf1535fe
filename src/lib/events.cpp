#include "lib/events.h"

#include <chrono>

#include "lib/state.h"

namespace nilora {

void emit_changed(AppState& app, std::string_view scope) {
  try {
    app.platform.events.emit(kChangedEvent, "*", nlohmann::json(std::string(scope)));
  } catch (...) {
    // A lost announcement costs a page one refresh; the change is stored.
  }
}

void poke_scheduler(Scheduler& s) {
  auto held = s.wake.lock();
  if (!held) return;
  **held = true;
  s.wake_signal.notify_one();
}

bool scheduler_wait(Scheduler& s, int64_t seconds) {
  auto held = s.wake.lock();
  if (!held) return false;
  // A day bounds the wait so that no caller's number can overflow the clock.
  constexpr int64_t kLongest = 86'400;
  int64_t secs = seconds < 0 ? 0 : (seconds > kLongest ? kLongest : seconds);
  bool woken = held->wait_for(s.wake_signal, std::chrono::seconds(secs),
                              [](bool& flag) { return flag; });
  **held = false;
  return woken;
}

}  // namespace nilora
