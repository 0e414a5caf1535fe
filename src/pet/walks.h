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
// starts, the rest when this goes), so no walk outlives what it moves.
class WalkThreads {
 public:
  WalkThreads() = default;
  WalkThreads(const WalkThreads&) = delete;
  WalkThreads& operator=(const WalkThreads&) = delete;
  ~WalkThreads() { join_all(); }
  // Runs `body` on a thread of its own; false (and `body` dropped, with any
  // claim it holds) when the system gives no thread.
  bool start(std::function<void()> body);
  // Waits for every walk started so far; end the movements first.
  void join_all();
  size_t running();

 private:
  struct Walk {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::vector<Walk> walks_;
};

// Ends every movement at its next frame, as a stop does (the program's exit).
void stop_every_movement(PetMotion& motion);

}  // namespace nilora
