#pragma once
// The scheduler's background life: the thread started at the end of start-up,
// its jobs, its stop at shutdown, and the start-up steps and commands it adds.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lib/build_config.h"
#include "lib/error.h"
#include "scheduler/core_state.h"
#include "update/update.h"

namespace nilora {

class CommandTable;

// Start-up's last step: shows the pet unless it should stay hidden, then
// starts the "scheduler" thread. Runs at most once per application.
void start_background(CoreState& app);

// Stops the scheduler thread (it leaves its current wait at once), ends the
// update feed's request in flight and waits for the daily jobs still running.
// Safe to call when nothing was started.
void stop_background(CoreState& app);

// The scheduler's start-up, pass and shutdown steps.
void install_scheduler_steps(StartupSteps& steps);

// pet_ready and pet_state, answering from `core`.
void register_scheduler_commands(CommandTable& table, CoreState& core);

// The update feed (update/update.h); the desktop shell installs the real one.
// Without one every check counts as failed.
void set_update_feed(CoreState& app, std::shared_ptr<UpdateFeed> feed);
std::shared_ptr<UpdateFeed> update_feed_of(CoreState& app);

// The version this build reports to the update feed.
inline constexpr std::string_view kRunningVersion = kAppVersion;

// The loop of the "scheduler" thread with its waits and clock passed in, so
// that it can be driven step by step.
struct LoopDeps {
  std::function<bool()> ready;                   // the pet page said it listens
  std::function<bool()> stopping;                // shutdown asked
  std::function<int64_t()> monotonic_ms;
  std::function<bool(int64_t seconds)> wait;     // until poked or the time is up
  std::function<Result<int64_t>()> pass;
  std::function<void(const std::string&)> print;  // one line to standard error
};
void scheduler_loop(const LoopDeps& deps);

// The loop's first wait for the pet page: at most this long.
inline constexpr int64_t kReadyWaitSecs = 20;
inline constexpr int64_t kFailedPassRetrySecs = 60;

}  // namespace nilora
