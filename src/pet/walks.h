#pragma once
// The threads walks run on, and the end of every movement at exit.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pet/state.h"

namespace nilora {

// Each walk's thread is owned and joined (a finished one when the next walk
// starts, the rest at the exit's `stop` or when this goes), so no walk
// outlives what it moves. A walk's body must not own this: the thread that
// drops the last owner would join itself.
class WalkThreads {
 public:
  WalkThreads() = default;
  WalkThreads(const WalkThreads&) = delete;
  WalkThreads& operator=(const WalkThreads&) = delete;
  ~WalkThreads() { stop(); }
  // Runs `body` on a thread of its own; false (and `body` dropped, with any
  // claim it holds) when the system gives no thread or the walks have stopped.
  bool start(std::function<void()> body);
  // From now on no walk starts; waits for every walk started so far. End the
  // movements first, so that a walk in flight leaves at its next frame.
  void stop();
  size_t running();

 private:
  struct Walk {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::vector<Walk> walks_;
  bool stopped_ = false;
};

// Ends every movement at its next frame, as a stop does (the program's exit).
void stop_every_movement(PetMotion& motion);

}  // namespace nilora
