/*
 * Runs the scheduler thread from start-up to shutdown and answers the two pet commands.
 * start_background binds the application into a LoopDeps and gives it to scheduler_loop, which
 * alternates a pass with a wait of the length that pass answered. The pet_ready command sets the
 * flag that ends the loop's first wait. stop_background raises the stop flag, wakes and joins the
 * thread, and waits for the jobs before it drops the runtime they use.
 */
#include "scheduler/scheduler.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "lib/commands.h"
#include "lib/events.h"
#include "scheduler/pass.h"
#include "scheduler/phases.h"
#include "scheduler/runtime.h"
#include "scheduler/windows.h"
#include "storage/settings/native.h"

namespace nilora {

void scheduler_loop(const LoopDeps& deps) {
  // A wait can end early when poked, so the limit is measured on the clock, not by counting waits.
  // In whole seconds, 19999 ms gives 19 and waits once more, 20000 ms gives 20 and the passes
  // begin without the page.
  const int64_t start = deps.monotonic_ms();
  while (!deps.ready() && !deps.stopping() && (deps.monotonic_ms() - start) / 1000 < kReadyWaitSecs) deps.wait(1);
  while (!deps.stopping()) {
    // Starts out as a failure, so an exception of unknown type, which the last handler swallows,
    // still leaves an error to print.
    Result<int64_t> r = fail(AppError::framework("scheduler pass failed"));
    try {
      r = deps.pass();
    } catch (const std::exception& e) {
      r = fail(AppError::framework(e.what()));
    } catch (...) {
    }
    int64_t sleep = kFailedPassRetrySecs;
    if (r) {
      sleep = *r;
    } else {
      deps.print("scheduler tick failed: " + r.error().message());
    }
    // A stop may have come during the pass; leaving here avoids starting another wait.
    if (deps.stopping()) break;
    deps.wait(sleep);
  }
}

namespace {

// A poisoned wake flag makes scheduler_wait return at once; sleeping through
// it here keeps the thread from spinning, and only a stop cuts it short.
bool background_wait(CoreState& app, SchedulerRuntime& rt, int64_t seconds) {
  if (!app.scheduler.wake.poisoned()) return scheduler_wait(app.scheduler, seconds);
  std::unique_lock lock(rt.mutex);
  // The stop flag is set under this same mutex, so its signal cannot fall between the test of the
  // condition and the sleep.
  rt.stop_signal.wait_for(lock, std::chrono::seconds(seconds),
                          [&] { return rt.stopping.load() || app.scheduler.stopping.load(); });
  return false;
}

}  // namespace

void start_background(CoreState& app) {
  SchedulerRuntime& rt = runtime_of(app);
  // The exchange lets a single caller through, even when two arrive together.
  if (rt.started.exchange(true)) return;

  if (!show_only_when_needed(app)) (void)app.platform.window_visibility.show(kPetWindow);
  register_stored_shortcuts(app);
  if (app.platform.context) app.platform.context->set_return_wake([&app] { poke_scheduler(app.scheduler); });

  LoopDeps deps{
      .ready = [&app] { return app.scheduler.ready.load(); },
      .stopping = [&app, &rt] { return rt.stopping.load() || app.scheduler.stopping.load(); },
      .monotonic_ms =
          [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
          },
      .wait = [&app, &rt](int64_t seconds) { return background_wait(app, rt, seconds); },
      .pass =
          [&app]() -> Result<int64_t> {
            if (app.steps.scheduler_pass) return app.steps.scheduler_pass(app);
            return scheduler_tick(app);
          },
      .print =
          [](const std::string& line) {
            std::fputs(line.c_str(), stderr);
            std::fputc('\n', stderr);
          },
  };
  // Held while the thread handle is assigned, because stop_background moves the handle out under
  // the same mutex.
  std::unique_lock lock(rt.mutex);
  try {
    rt.loop = std::thread([deps = std::move(deps)] {
      pthread_setname_np(pthread_self(), "scheduler");
      scheduler_loop(deps);
    });
  } catch (const std::system_error&) {
    std::fputs("start scheduler thread\n", stderr);
    std::abort();
  }
  // start_job takes this mutex itself, so keeping it here would deadlock.
  lock.unlock();
  // start_job answers false for a stop as well as for a thread that could not be created; only the
  // second ends the program.
  if (!rt.start_job([&app] { restore_sticky_notes(app); }) && !rt.stopping.load()) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

void stop_background(CoreState& app) {
  // The probe outlives the core: its wake must not reach a scheduler that is gone.
  if (app.platform.context) app.platform.context->set_return_wake({});
  SchedulerRuntime& rt = runtime_of(app);
  {
    // start_job tests the flag under this mutex, so no job can start once it is released.
    std::lock_guard lock(rt.mutex);
    rt.stopping.store(true);
  }
  // This signal reaches the waits on the runtime's own condition, such as the delay before sticky
  // notes return; the poke below reaches the usual scheduler wait.
  rt.stop_signal.notify_all();
  poke_scheduler(app.scheduler);
  // An update check in flight (the daily job's or a command's, on the same
  // feed) ends now, not at its request's time limit.
  if (auto feed = update_feed_of(app)) feed->cancel();
  // The handle is moved out under the mutex but joined without it: the loop's wait and a finishing
  // job both take that mutex, and joining with it held could block for good.
  std::thread loop;
  {
    std::lock_guard lock(rt.mutex);
    loop = std::move(rt.loop);
  }
  if (loop.joinable()) loop.join();
  rt.wait_for_jobs();
  forget_runtime(app);
}

void install_scheduler_steps(StartupSteps& steps) {
  steps.start_background = start_background;
  steps.stop_background = stop_background;
  steps.scheduler_pass = scheduler_tick;
}

namespace {

CommandReply answer_pet_state(CoreState& app) {
  // The snapshot is copied under the state lock and turned into JSON after its release, which
  // keeps the lock short.
  PetState copy;
  {
    auto held = app.scheduler.state.lock();
    if (!held) return std::unexpected(held.error().message());
    copy = (*held)->pet_snapshot;
  }
  return to_reply(Result<nlohmann::ordered_json>(pet_state_json(copy)));
}

}  // namespace

void register_scheduler_commands(CommandTable& table, CoreState& core) {
  table.add("pet_ready", [&core](AppState&, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    // Just the first pet_ready pokes the scheduler, cutting the loop's one-second wait short; a
    // repeated one simply gets the state again.
    if (!core.scheduler.ready.exchange(true)) poke_scheduler(core.scheduler);
    return answer_pet_state(core);
  });
  table.add("pet_state", [&core](AppState&, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    return answer_pet_state(core);
  });
}

}  // namespace nilora
