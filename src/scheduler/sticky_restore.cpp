// Reopening the sticky-note windows at start-up.
#include <chrono>
#include <mutex>

#include "notes/sticky.h"
#include "scheduler/phases.h"
#include "scheduler/runtime.h"

namespace nilora {

void restore_sticky_notes(CoreState& app) {
  // The pet page comes first; the notes follow a moment later. A stop during
  // the wait ends it at once.
  SchedulerRuntime& rt = runtime_of(app);
  {
    std::unique_lock lock(rt.mutex);
    const bool stopping = rt.stop_signal.wait_for(lock, kRestoreDelay, [&] {
      return rt.stopping.load() || app.scheduler.stopping.load();
    });
    if (stopping) return;
  }
  restore_sticky_windows(app);
}

}  // namespace nilora
