// The program's exit ends the pet's movements: a long glide answers false at
// once instead of holding the exit up, and a walk's thread is joined, not
// left running against a desktop that is going away.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "core/app.h"
#include "core/wiring.h"
#include "pet/commands.h"
#include "support/fake_platform.h"

namespace nilora {
namespace {

namespace fs = std::filesystem;

bool within(std::chrono::seconds limit, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The threads this process runs now, the test's own included.
size_t threads_of_this_process() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Virtual frame time that also takes a real millisecond per frame, so that a
// movement is still running when the exit comes.
class SlowFrames final : public FrameClock {
 public:
  int64_t now_us() override { return now_.load(); }
  void sleep_until_us(int64_t deadline_us) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (deadline_us > now_.load()) now_.store(deadline_us);
  }

 private:
  std::atomic<int64_t> now_{1'000'000'000};
};

class PetExit : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.clock.set_local({2025, 1, 6, 9, 0}, 0);
    platform.frames = &slow;
    SetupOptions o;
    o.start_background = false;
    o.workers = 2;
    auto made = App::setup(platform, {dir / "data", dir / "docs"}, o);
    ASSERT_TRUE(made) << made.error().message();
    app = std::move(*made);
    pet = pet_services(app->state());
    fake.pet_desktop.place({100, 698});
  }
  void TearDown() override {
    app.reset();
    fs::remove_all(dir);
  }
  std::future<CommandReply> call(std::string name, nlohmann::json args) {
    auto answer = std::make_shared<std::promise<CommandReply>>();
    auto future = answer->get_future();
    app->invoke(std::move(name), std::move(args), "pet", [answer](CommandReply r) { answer->set_value(std::move(r)); });
    return future;
  }
  void wait_for_moves(int64_t n) {
    n += fake.pet_desktop.moves();
    while (fake.pet_desktop.moves() < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  fs::path dir = fs::temp_directory_path() / ("nilora-pet-exit-" + new_id());
  FakePlatform fake;
  SlowFrames slow;
  Platform platform = fake.platform;
  std::unique_ptr<App> app;
  // The pet commands' view of the core, for a walk asked on the way out.
  PetServices pet;
};

TEST_F(PetExit, AWalkIsStoppedAndJoined) {
  const size_t threads_before = threads_of_this_process();
  auto walk = call("pet_walk", {{"dx", 1500}}).get();
  ASSERT_TRUE(walk) << walk.error();
  EXPECT_GT((*walk)["ms"].get<int64_t>(), 30000);  // seconds of real time
  wait_for_moves(5);
  app->shutdown();
  // The stop itself has ended the walk's thread (and the workers), before any
  // state goes. The system lists a joined thread for a moment longer.
  EXPECT_TRUE(within(std::chrono::seconds(10), [&] { return threads_of_this_process() <= threads_before; }));
  const int64_t moves = fake.pet_desktop.moves();
  EXPECT_LT(fake.pet_desktop.position().x, 1600);  // cut short
  // No walk starts on the way out.
  auto late = pet_walk(pet, 300);
  ASSERT_TRUE(late) << late.error().message();
  EXPECT_EQ(late->ms, 0u);
  app.reset();
  EXPECT_EQ(fake.pet_desktop.moves(), moves);  // nothing moves it any more
}

TEST_F(PetExit, AMinuteLongGlideAnswersFalseAtTheExit) {
  const uint64_t token = call("pet_motion_stop", {{"settle", false}}).get()->get<uint64_t>();
  auto glide = call("pet_motion", {{"token", token}, {"dx", 1000}, {"lift", 0}, {"ms", 60000}, {"ease", "linear"},
                                   {"robotSize", 96}, {"edgeMode", false}});
  wait_for_moves(5);
  app->shutdown();
  ASSERT_EQ(glide.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  auto ran = glide.get();
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_FALSE(ran->get<bool>());
}

}  // namespace
}  // namespace nilora
