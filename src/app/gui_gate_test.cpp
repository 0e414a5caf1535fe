#include "gui_gate.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace nilora::shell {
namespace {

using namespace std::chrono_literals;
constexpr auto kLimit = 30s;

// The test's thread is the GUI thread: it serves posted work only while it
// processes events.
class GuiGateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "gui_gate_test";
      static char* argv[] = {name, nullptr};
      static QCoreApplication app(argc, argv);
    }
  }

  // Serves the GUI thread until `answer` is ready (or the limit passes).
  template <class T>
  void serve_until(std::future<T>& answer) {
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (answer.wait_for(0s) != std::future_status::ready && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  // A call from another thread, answered -1 when closed.
  std::future<int> call_from_another_thread(Stage refused_from, std::function<int()> work) {
    return std::async(std::launch::async, [this, refused_from, work = std::move(work)] {
      return gate.call<int>(&receiver, work, -1, refused_from);
    });
  }

  GuiGate gate;
  QObject receiver;
};

TEST_F(GuiGateTest, TheGuiThreadRunsItsOwnCallsAtOnceInEveryStage) {
  for (Stage stage : {Stage::running, Stage::ending, Stage::ended}) {
    gate.enter(stage);
    EXPECT_EQ(gate.call<int>(&receiver, [] { return 7; }, -1, Stage::ending), 7);
  }
}

TEST_F(GuiGateTest, WhichCallsFromAnotherThreadAreServedInEachStage) {
  struct Case {
    Stage stage;
    Stage refused_from;
    bool served;
  };
  const Case cases[] = {
      {Stage::running, Stage::ending, true},
      {Stage::running, Stage::ended, true},
      // The loop has returned: no window is opened on the way out, while the
      // pet's desktop still answers the core's last run.
      {Stage::ending, Stage::ending, false},
      {Stage::ending, Stage::ended, true},
      {Stage::ended, Stage::ended, false},
  };
  for (const Case& c : cases) {
    GuiGate fresh;
    fresh.enter(c.stage);
    std::atomic<bool> ran{false};
    auto answer = std::async(std::launch::async, [&] {
      return fresh.call<int>(&receiver, [&] { ran = true; return 7; }, -1, c.refused_from);
    });
    if (c.served) serve_until(answer);
    // A refused call is answered without the GUI thread serving anything.
    ASSERT_EQ(answer.wait_for(kLimit), std::future_status::ready);
    EXPECT_EQ(answer.get(), c.served ? 7 : -1) << static_cast<int>(c.stage) << " " << static_cast<int>(c.refused_from);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.load(), c.served);
  }
}

TEST_F(GuiGateTest, ACallerWaitingWhenTheGateEndsIsAnsweredAsClosed) {
  std::promise<void> in_work;
  std::promise<void> caller_answered;
  auto caller_done = caller_answered.get_future();
  // The GUI thread is held inside the work (as inside exit()) while the
  // gate ends from another thread.
  auto answer = std::async(std::launch::async, [&] {
    const int out = gate.call<int>(
        &receiver,
        [&] {
          in_work.set_value();
          caller_done.wait_for(kLimit);
          return 7;
        },
        -1);
    caller_answered.set_value();
    return out;
  });
  std::thread ender([&, started = in_work.get_future()] {
    started.wait();
    gate.enter(Stage::ended);
  });
  serve_until(answer);
  ender.join();
  ASSERT_EQ(answer.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(answer.get(), -1);
}

// A call the headers keep to the GUI thread, made from another thread, stops
// a debug build with its name; a release build lets it pass.
TEST_F(GuiGateTest, AGuiThreadCallFromAnotherThreadStopsADebugBuild) {
  assert_gui_thread("the test's own thread");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEBUG_DEATH(std::thread([] { assert_gui_thread("WindowRegistry::window"); }).join(),
                     "WindowRegistry::window: called off the GUI thread");
}

}  // namespace
}  // namespace nilora::shell
