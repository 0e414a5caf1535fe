#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "pet/commands.h"
#include "pet/motion.h"
#include "pet/placement.h"
#include "support/fake_desktop.h"
#include "support/fake_frame_clock.h"

namespace nilora {
namespace {

// Frame time that can act at a given frame: a stop arriving mid-move.
class HookedFrames final : public FrameClock {
 public:
  int64_t now_us() override { return inner.now_us(); }
  void sleep_until_us(int64_t t) override {
    inner.sleep_until_us(t);
    if (++frames == at_frame && hook) hook();
  }
  FakeFrameClock inner;
  int64_t frames = 0;
  int64_t at_frame = -1;
  std::function<void()> hook;
};

struct Rig {
  FakeDesktop desk;
  PetPlacement placement;
  PetMotion motion;
  HookedFrames frames;
  WalkThreads walks;
  PetServices s{&desk, &placement, &motion, &frames, {}, {}, &walks};

  Rig() { desk.place({1624, 698}); }
  uint64_t stop(bool settle = false) { return *pet_motion_stop(s, settle); }
  std::optional<Anchor> anchor() { return **placement.current_anchor.lock(); }
  bool free() { return !motion.busy->load(); }
};

TEST(PetMotion, RangesAreCheckedInclusively) {
  struct Case {
    double dx, lift;
    uint64_t ms;
    double robot;
    bool ok;
  } cases[] = {
      {12000, 0, 100, 180, true}, {-12000, 10000, 60000, 70, true}, {12000.5, 0, 100, 96, false},
      {0, -0.5, 100, 96, false},  {0, 10000.5, 100, 96, false},    {0, 0, 99, 96, false},
      {0, 0, 60001, 96, false},   {0, 0, 100, 69.9, false},         {0, 0, 100, 180.1, false},
      {NAN, 0, 100, 96, false},   {0, INFINITY, 100, 96, false},
  };
  for (const auto& c : cases) {
    Rig r;
    auto got = pet_motion(r.s, 0, c.dx, c.lift, c.ms, "soft", c.robot, false);
    EXPECT_EQ(got.has_value(), c.ok) << c.dx << " " << c.lift << " " << c.ms << " " << c.robot;
    if (!got) {
      EXPECT_EQ(got.error().message(), "story movement out of range");
    }
    EXPECT_TRUE(r.free());
  }
}

TEST(PetMotion, GlidesInManyStepsAndLandsOnTheFloor) {
  Rig r;
  r.desk.place({800, 300});
  const uint64_t token = r.stop();
  auto ran = pet_motion(r.s, token, -200, 0, 1000, "soft", 96, false);
  ASSERT_TRUE(ran && *ran);
  EXPECT_EQ(r.desk.position(), (WindowPoint{600, 698}));
  EXPECT_EQ(r.anchor(), (Anchor{600, 1038}));
  EXPECT_GE(r.desk.moves(), 50);  // one per 16.7 ms frame, fewer where nothing changed
  EXPECT_LE(r.frames.frames, 61);
  EXPECT_TRUE(r.free());
  // Lifted: no anchor recorded; the target is measured up from the floor.
  store_anchor(r.placement.current_anchor, {1, 1});
  ASSERT_TRUE(*pet_motion(r.s, token, 0, 100, 200, "linear", 96, false));
  EXPECT_EQ(r.desk.position(), (WindowPoint{600, 598}));
  EXPECT_EQ(r.anchor(), (Anchor{1, 1}));
}

// Each query is a trip to the GUI thread that wakes it; a walk's frames move
// the window and ask for nothing: the size, work area and scale are read again
// at most every 300 ms, each once, whatever the walk's length.
TEST(PetMotion, ALongWalkAsksTheDesktopAFewTimesASecond) {
  for (const uint64_t ms : {2000u, 10000u, 40000u}) {
    Rig r;
    const uint64_t token = r.stop();
    const int64_t before = r.desk.queries();
    auto ran = pet_motion(r.s, token, -1000, 0, ms, "linear", 96, false);
    ASSERT_TRUE(ran && *ran);
    EXPECT_EQ(r.desk.position().x, 624);
    EXPECT_LE(r.desk.queries() - before, 10 + 3 * static_cast<int64_t>(ms / 300 + 1)) << ms;
  }
}

TEST(PetMotion, StaleAndOverlappingClaimsAreRefusedAndGivenBack) {
  Rig r;
  const uint64_t token = r.stop();
  // A plan made before the last stop: refused, nothing moves, claim back.
  auto stale = pet_motion(r.s, token + 7, 100, 0, 500, "soft", 96, false);
  ASSERT_TRUE(stale);
  EXPECT_FALSE(*stale);
  EXPECT_EQ(r.desk.moves(), 0);
  EXPECT_TRUE(r.free());
  // A failed query also gives the claim back.
  r.desk.fail_on("size");
  EXPECT_FALSE(pet_motion(r.s, token, -100, 0, 500, "soft", 96, false));
  EXPECT_TRUE(r.free());
  r.desk.fail_on("");
  // Overlapping: a second movement during the first answers false at once.
  std::optional<Result<bool>> second;
  r.frames.at_frame = 3;
  r.frames.hook = [&] { second = pet_motion(r.s, token, 50, 0, 500, "soft", 96, false); };
  EXPECT_TRUE(*pet_motion(r.s, token, -100, 0, 500, "soft", 96, false));
  ASSERT_TRUE(second && *second);
  EXPECT_FALSE(**second);
  EXPECT_TRUE(r.free());
  EXPECT_TRUE(*pet_motion(r.s, token, 100, 0, 500, "soft", 96, false));  // nothing was left held
}

// The program's desktop tells the toolkit where the window went once the
// moves stop; each way a movement ends says so, once.
TEST(PetMotion, EveryEndOfTheMovesIsToldOnce) {
  struct Case {
    const char* name;
    std::function<void(Rig&, uint64_t)> run;
  } cases[] = {
      {"to its end", [](Rig& r, uint64_t t) { EXPECT_TRUE(*pet_motion(r.s, t, -100, 0, 500, "soft", 96, false)); }},
      {"stopped",
       [](Rig& r, uint64_t t) {
         r.frames.at_frame = 5;
         r.frames.hook = [&r] { r.stop(); };
         EXPECT_FALSE(*pet_motion(r.s, t, -100, 0, 500, "soft", 96, false));
       }},
      {"a failed move",
       [](Rig& r, uint64_t t) {
         r.desk.fail_on("move");
         EXPECT_FALSE(pet_motion(r.s, t, -100, 0, 500, "soft", 96, false));
       }},
      {"a stop's settle",
       [](Rig& r, uint64_t) {
         r.desk.place({800, 300});
         r.stop(true);
         EXPECT_EQ(r.desk.position(), (WindowPoint{800, 698}));
       }},
  };
  for (const auto& c : cases) {
    Rig r;
    const uint64_t token = r.stop();
    const int64_t before = r.desk.movements_over();
    c.run(r, token);
    EXPECT_EQ(r.desk.movements_over() - before, 1) << c.name;
  }
}

TEST(PetMotion, StopMidMoveEndsWithinAFrame) {
  for (bool settle : {false, true}) {
    Rig r;
    r.desk.place({800, 300});
    const uint64_t token = r.stop();
    std::optional<uint64_t> stopped;
    int64_t moves_at_stop = 0;
    r.frames.at_frame = 10;
    r.frames.hook = [&] {
      stopped = r.stop(settle);
      moves_at_stop = r.desk.moves();
    };
    auto ran = pet_motion(r.s, token, -600, 200, 2000, "linear", 96, false);
    ASSERT_TRUE(ran);
    EXPECT_FALSE(*ran);
    EXPECT_EQ(stopped, token + 1);
    EXPECT_EQ(r.desk.moves(), moves_at_stop);  // not one move after the stop
    EXPECT_EQ(r.frames.frames, 10);
    EXPECT_EQ(r.desk.position().y == 698, settle);
    if (settle) {
      EXPECT_EQ(r.anchor(), (Anchor{r.desk.position().x, 1038}));
    }
    EXPECT_TRUE(r.free());
  }
}

TEST(PetMotion, ARefitKeepsTheFeetInOneChangeAlsoMidGlide) {
  // Still: one geometry change, the bottom edge kept, the anchor untouched.
  {
    Rig r;
    store_anchor(r.placement.current_anchor, {1624, 1038});
    ASSERT_TRUE(pet_fit(r.s, 265));
    EXPECT_EQ(r.desk.refits(), 1);
    EXPECT_EQ(r.desk.moves(), 0);
    EXPECT_EQ(r.desk.position(), (WindowPoint{1624, 773}));
    EXPECT_EQ(r.desk.size(), (WindowSize{280, 265}));
    ASSERT_TRUE(pet_fit(r.s, 265));  // already so: nothing changes
    EXPECT_EQ(r.desk.refits(), 1);
    EXPECT_EQ(r.anchor(), (Anchor{1624, 1038}));
    EXPECT_EQ(pet_fit(r.s, 720.5).error().message(), "height out of range");
  }
  // Taller than the room above the feet: the top stays on the work area,
  // on a scaled screen too; a shorter height then keeps that bottom edge.
  for (const double scale : {1.0, 1.5}) {
    Rig r;
    r.desk.set_screens({Screen{{0, 0, 1366, 768}, {0, 0, 1366, 728}, scale, 60.0, true}});
    r.desk.place({600, 300});  // 340 tall: feet at 640
    ASSERT_TRUE(pet_fit(r.s, 450));
    const int32_t tall = static_cast<int32_t>(std::lround(450 * scale));
    EXPECT_EQ(r.desk.position().y, std::max(0, 640 - tall)) << scale;
    EXPECT_EQ(r.desk.size().height, tall);
    ASSERT_TRUE(pet_fit(r.s, 200));
    const int32_t low = static_cast<int32_t>(std::lround(200 * scale));
    EXPECT_EQ(r.desk.position().y + low, std::max(0, 640 - tall) + tall) << scale;
  }
  // A window not shown yet keeps its bottom edge: the placement at start-up puts it on the screen.
  {
    Rig r;
    r.desk.set_pet_visible(false);
    r.desk.place({0, 0});
    ASSERT_TRUE(pet_fit(r.s, 500));
    EXPECT_EQ(r.desk.position(), (WindowPoint{0, 340 - 500}));
  }
  // Shorter and taller in the middle of glides along the floor and down to
  // it: every frame after the refit keeps the feet on the glide's path.
  for (const double height : {265.0, 415.0}) {
    Rig r;
    r.desk.place({800, 500});
    const uint64_t token = r.stop();
    r.frames.at_frame = 20;
    size_t refit_at = 0;
    r.frames.hook = [&] {
      ASSERT_TRUE(pet_fit(r.s, height));
      refit_at = r.desk.path().size();
    };
    auto ran = pet_motion(r.s, token, -200, 0, 1000, "linear", 96, false);
    ASSERT_TRUE(ran && *ran);
    const int32_t h = static_cast<int32_t>(height);
    EXPECT_EQ(r.desk.size().height, h);
    EXPECT_EQ(r.desk.position(), (WindowPoint{600, 1038 - h})) << height;
    const auto path = r.desk.path();
    ASSERT_GT(refit_at, 0u);
    ASSERT_GT(path.size(), refit_at + 10);
    int32_t bottom = path[refit_at - 1].y + 340;
    for (size_t i = refit_at; i < path.size(); ++i) {
      // Down towards the floor, never back up nor under it.
      EXPECT_GE(path[i].y + h, bottom) << height << " frame " << i;
      EXPECT_LE(path[i].y + h, 1038) << height << " frame " << i;
      bottom = path[i].y + h;
    }
    EXPECT_EQ(r.anchor(), (Anchor{600, 1038}));
  }
}

TEST(PetMotion, EdgeModeKeepsTheRobotSixtyPixelsIn) {
  Rig r;
  const uint64_t token = r.stop();
  ASSERT_TRUE(*pet_motion(r.s, token, -5000, 0, 300, "soft", 96, true));
  EXPECT_EQ(r.desk.position().x + 140, 60);
  ASSERT_TRUE(*pet_motion(r.s, token, 9000, 0, 300, "soft", 96, false));
  EXPECT_EQ(r.desk.position().x, 1920 - 280);
}

TEST(PetMotion, SettleDropsWithTheFallEasing) {
  struct Case {
    const char* name;
    double scale;
    WindowPoint from;
    double answer;
    int64_t frames;  // 60 Hz
  } cases[] = {
      {"100 px straight down", 1.0, {700, 598}, 100, 18},  // 300 ms
      {"at scale 2", 2.0, {700, 598}, 50, 18},
      {"far above and away", 1.0, {-1500, 100}, 598, 36},  // 600 ms
      {"one pixel: recorded, not animated", 1.0, {700, 697}, 1, 0},
  };
  for (const auto& c : cases) {
    Rig r;
    auto sc = default_screen();
    sc.scale = c.scale;
    r.desk.set_screens({sc});
    r.desk.place(c.from);
    auto got = pet_settle(r.s);
    ASSERT_TRUE(got) << c.name;
    EXPECT_DOUBLE_EQ(*got, c.answer) << c.name;
    // One pixel is not worth a movement; the floor is recorded all the same.
    EXPECT_EQ(r.desk.position().y, c.frames ? 698 : c.from.y) << c.name;
    EXPECT_EQ(r.anchor(), (Anchor{r.desk.position().x, 1038})) << c.name;
    EXPECT_NEAR(r.frames.frames, c.frames, 1) << c.name;
    EXPECT_TRUE(r.free());
  }
}

TEST(PetMotion, SettleWaitsForTheButtonAtMostAMinute) {
  Rig r;
  r.desk.place({700, 598});
  r.desk.set_pointer({0, 0}, true);
  const int64_t t0 = r.frames.now_us();
  EXPECT_DOUBLE_EQ(*pet_settle(r.s), 100);
  EXPECT_GE(r.frames.now_us() - t0, 60'000'000);
  EXPECT_LT(r.frames.now_us() - t0, 61'000'000);
}

TEST(PetMotion, WalksTable) {
  struct Case {
    double dx, scale;
    int32_t from_x;
    double walked;
    uint64_t ms;
  } cases[] = {
      {5, 1, 700, 0, 0},
      {90, 1, 700, 90, 2000},
      {-90, 1, 700, -90, 2000},
      {90, 1, 1600, 40, 888},  // near the edge: the room left
      {90, 1.5, 700, 90, 2000},
  };
  for (const auto& c : cases) {
    Rig r;
    auto sc = default_screen();
    sc.scale = c.scale;
    r.desk.set_screens({sc});
    r.desk.place({c.from_x, 698});
    auto got = pet_walk(r.s, c.dx);
    ASSERT_TRUE(got);
    EXPECT_DOUBLE_EQ(got->dx, c.walked) << c.dx << "@" << c.from_x;
    EXPECT_EQ(got->ms, c.ms) << c.dx << "@" << c.from_x;
    wait_for_motion(r.s);
    if (c.ms) {
      EXPECT_EQ(r.anchor(), (Anchor{r.desk.position().x, 1038}));
    }
  }
  Rig r;
  EXPECT_EQ(pet_walk(r.s, 2000.5).error().message(), "walk distance out of range");
  // A walk whose thread cannot start gives its claim back and answers zeros.
  r.desk.place({700, 698});
  auto refused = pet_walk(r.s, 90, [](std::function<void()>) { return false; });
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->ms, 0u);
  EXPECT_TRUE(r.free());
}

TEST(PetMotion, TwoScreensSideBySideAndAnUnpluggedOne) {
  Rig r;
  Screen right{{1920, 0, 2560, 1440}, {1920, 0, 2560, 1400}, 1.5, 144, false};
  r.desk.set_screens({default_screen(), right});
  r.desk.place({2500, 200});
  EXPECT_DOUBLE_EQ(*pet_settle(r.s), (1400 - 340 - 2 - 200) / 1.5);
  EXPECT_EQ(r.desk.position(), (WindowPoint{2500, 1058}));
  // The right screen is unplugged: the watchdog brings the pet back.
  r.desk.set_screens({default_screen()});
  pet_position_watchdog(r.desk, r.placement, 0, [](Anchor) -> Status { return {}; });
  EXPECT_EQ(r.desk.position(), (WindowPoint{1624, 698}));
}

}  // namespace
}  // namespace nilora
