// The scheduler thread's loop, its start and stop, and the pet commands.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <thread>

#include "lib/events.h"
#include "scheduler/scheduler.h"
#include "scheduler_fixture.h"

namespace nilora::testing {
namespace {

// Drives the loop with a clock that only the waits move.
struct ScriptedLoop {
  // Starts above zero so that the 20-second limit has to be measured from the loop's first
  // reading. A limit taken as an absolute clock value would end after 15 waits instead of 20.
  int64_t mono = 5'000;
  int ready_after_waits = -1;  // -1: never
  std::deque<Result<int64_t>> passes;
  std::vector<int64_t> waits;
  std::vector<std::string> printed;
  int passes_run = 0;

  void run() {
    // The loop runs here on the test's own thread without real sleeping. Each wait is recorded and
    // moves the clock by that many seconds, and its false result means nobody woke the loop.
    // Stopping is reported once the scripted passes are used up, so a script needs at least one
    // pass.
    LoopDeps deps{
        .ready = [this] { return ready_after_waits >= 0 && static_cast<int>(waits.size()) >= ready_after_waits; },
        .stopping = [this] { return passes.empty() && passes_run > 0; },
        .monotonic_ms = [this] { return mono; },
        .wait =
            [this](int64_t s) {
              waits.push_back(s);
              mono += s * 1000;
              return false;
            },
        .pass =
            [this] {
              ++passes_run;
              auto r = passes.front();
              passes.pop_front();
              return r;
            },
        .print = [this](const std::string& line) { printed.push_back(line); },
    };
    scheduler_loop(deps);
  }
};

TEST(SchedulerLoop, WaitsForThePetPageThenSleepsWhatEachPassAsks) {
  struct Case {
    const char* name;
    int ready_after;
    std::vector<Result<int64_t>> passes;
    std::vector<int64_t> waits;
    std::vector<std::string> printed;
  };
  // The sleep asked for by the last pass is missing from the waits, because the loop checks for
  // stopping before it sleeps: passes of 37 and 5 leave one wait of 37. Readiness is polled in
  // one-second waits that appear in the same list. A failed pass has no sleep of its own, so 60 is
  // used and the error is printed.
  const Case cases[] = {
      {"ready at once", 0, {37, 5}, {37}, {}},
      {"ready after three seconds", 3, {60}, {1, 1, 1}, {}},
      {"never ready: passes start after 20 seconds",
       -1,
       {60},
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       {}},
      {"a failed pass retries after a minute",
       0,
       {fail(AppError::poisoned()), 12, 1},
       {60, 12},
       {"scheduler tick failed: database is busy after an earlier crash"}},
  };
  for (const auto& c : cases) {
    ScriptedLoop loop;
    loop.ready_after_waits = c.ready_after;
    loop.passes.assign(c.passes.begin(), c.passes.end());
    loop.run();
    EXPECT_EQ(loop.waits, c.waits) << c.name;
    EXPECT_EQ(loop.printed, c.printed) << c.name;
    EXPECT_EQ(loop.passes_run, static_cast<int>(c.passes.size())) << c.name;
  }
}

TEST(SchedulerLoop, APokeDuringAPassCutsTheNextWaitShort) {
  Scheduler s;
  int passes = 0;
  std::vector<bool> woken;
  // The real scheduler_wait is used with a fixed clock. Both pokes arrive while the pass is
  // running, before anyone waits, so they have to be remembered in the flag; otherwise the wait
  // would last its 60 seconds and answer false. The flag holds one wake-up however often it is
  // set, and the loop stops after the second pass without another wait.
  LoopDeps deps{
      .ready = [] { return true; },
      .stopping = [&] { return passes >= 2; },
      .monotonic_ms = [] { return 0; },
      .wait = [&](int64_t secs) {
        woken.push_back(scheduler_wait(s, secs));
        EXPECT_FALSE(**s.wake.lock()) << "the flag is cleared by the wait";
        return woken.back();
      },
      .pass =
          [&]() -> Result<int64_t> {
        ++passes;
        poke_scheduler(s);  // a command changed timed data meanwhile
        poke_scheduler(s);
        return 60;
      },
      .print = [](const std::string&) {},
  };
  scheduler_loop(deps);
  EXPECT_EQ(woken, std::vector<bool>{true}) << "two pokes, one early return";
}

class BackgroundTest : public SchedulerScenario {};

TEST_F(BackgroundTest, StartsOnceShowsThePetUnlessHiddenAndStopsPromptly) {
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    restart();
    sql(std::string("DELETE FROM preferences; INSERT INTO preferences (id, key, value, created_at, updated_at) "
                    "VALUES ('a', 'showOnlyWhenNeeded', '") +
        (hidden ? "true" : "false") + "', 'x', 'x')");
    (void)fake_.window_visibility.hide("pet");
    // A promise can be set once and throws on a second try, so only the first pass sets it. The
    // pet window was hidden just before, which means a visible one was shown by the start itself.
    std::promise<void> first_pass;
    std::atomic<int> passes{0};
    app().steps.scheduler_pass = [&](CoreState&) -> Result<int64_t> {
      if (passes.fetch_add(1) == 0) first_pass.set_value();
      return 60;
    };
    start_background(app());
    start_background(app());
    EXPECT_EQ(fake_.window_visibility.is_visible("pet"), !hidden);
    auto answer = call("pet_ready");
    ASSERT_TRUE(answer);
    // The limit of 30 seconds is longer than the 20 the loop waits for readiness, so passes begin
    // in time even if the ready signal is missed.
    ASSERT_EQ(first_pass.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    stop_background(app());  // leaves its 60-second sleep at once
    // The ready poke may land after a readiness wait timed out; it then cuts
    // the first sleep short instead, so one or two passes ran.
    EXPECT_GE(passes.load(), 1);
    EXPECT_LE(passes.load(), 2);
  }
}

// A library may end the process with exit() while the scheduler thread runs
// (the display's toolkit does when its X server goes away): the process ends
// with that status, not with an abort over a thread still running.
TEST_F(BackgroundTest, AnExitWhileTheSchedulerRunsEndsWithItsStatus) {
  // This style runs the test program afresh for the exiting statement instead of only forking it,
  // which matters when threads may already exist in the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        start_background(app());
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST_F(BackgroundTest, PetCommandsAnswerTheStoredStateAndOnlyTheFirstReadyPokes) {
  const nlohmann::ordered_json initial = {{"meeting", false}, {"dnd", false},   {"focus", nullptr},
                                  {"held", 0},        {"resting", false}, {"lowMotion", false},
                                  {"away", false},    {"nudgesPausedUntilMs", nullptr}};
  auto wake_flag = [&] { return **app().scheduler.wake.lock(); };
  auto clear_wake = [&] { **app().scheduler.wake.lock() = false; };
  clear_wake();

  // Reading the state must change nothing, neither the ready mark nor the wake flag. The ready
  // call gives the same answer but sets both. The held count edited further down shows that a
  // repeated call still answers the current state.
  EXPECT_EQ(call("pet_state").value(), initial);
  EXPECT_FALSE(wake_flag());
  EXPECT_FALSE(app().scheduler.ready.load());

  EXPECT_EQ(call("pet_ready").value(), initial);
  EXPECT_TRUE(app().scheduler.ready.load());
  EXPECT_TRUE(wake_flag());
  clear_wake();

  edit_state([](SchedulerState& s) { s.pet_snapshot.held = 2; });
  auto again = call("pet_ready");
  EXPECT_EQ(again.value()["held"], 2);
  EXPECT_FALSE(wake_flag()) << "a second ready does not wake the scheduler";
}

}  // namespace
}  // namespace nilora::testing
