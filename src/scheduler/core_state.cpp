/*
 * Hooks the scheduler into the wider application state through two callbacks, and lets other
 * threads cut the scheduler's sleep short with a flag guarded by the lock its condition variable
 * waits on.
 */
#include "scheduler/core_state.h"

#include <chrono>

namespace nilora {

CoreState::CoreState(Platform& p, AppPaths ps, sql::Connection c)
    : AppState(p, std::move(ps), std::move(c)), voice_sounds(voice, p, p.shell.sounds) {
  p.shell.sounds = &voice_sounds;
  wake_scheduler = [this] { poke_scheduler(scheduler); };
  forget_scheduler_memory = [this]() -> Status {
    auto held = scheduler.state.lock();
    if (!held) return fail(held.error());
    **held = SchedulerState{};
    return {};
  };
}

CoreState::~CoreState() {
  // The pointer goes back only if it is still this object's; one installed later stays in place.
  if (platform.shell.sounds == &voice_sounds) platform.shell.sounds = voice_sounds.next();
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
  // So -5 waits 0 seconds and 100000 waits 86400.
  int64_t secs = seconds < 0 ? 0 : (seconds > kLongest ? kLongest : seconds);
  bool woken = held->wait_for(s.wake_signal, std::chrono::seconds(secs),
                              [](bool& flag) { return flag; });
  **held = false;
  return woken;
}

}  // namespace nilora
