#pragma once
// The scheduler's own per-application bookkeeping that is not shared with
// commands: its thread, its job threads, the full-screen flags and the update
// feed.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "scheduler/core_state.h"
#include "scheduler/scheduler.h"

namespace nilora {

struct SchedulerRuntime {
  std::atomic<bool> stickies_hidden{false};
  std::atomic<bool> pet_hidden{false};
  std::atomic<bool> stopping{false};
  std::atomic<bool> started{false};

  std::mutex mutex;  // guards the members below
  std::condition_variable jobs_done;
  std::condition_variable stop_signal;  // wakes a wait that cannot use the wake flag
  std::thread loop;
  int running_jobs = 0;
  std::shared_ptr<UpdateFeed> feed;

  // Starts a detached job thread unless the application is stopping; false
  // when it did not start.
  bool start_job(std::function<void()> body);
  // Waits until every job thread has finished.
  void wait_for_jobs();
};

SchedulerRuntime& runtime_of(CoreState& app);
// Drops the bookkeeping; its threads must be finished.
void forget_runtime(CoreState& app);

}  // namespace nilora
