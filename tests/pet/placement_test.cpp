/*
 * Drives the pet window's placement functions against a fake desktop whose screens, window size
 * and failing calls each test sets. A place is kept as an anchor, the window's left x and its
 * bottom y, so top 698 with height 340 is stored as 1038 and the feet stay put when the height
 * changes. Placing and restoring move the window and update the current anchor; the watchdog
 * rescues a lost window and writes the current anchor out when it differs from the saved one.
 * Results have two layers in places: a false result is a failed desktop call, while an empty value
 * inside a good result means no monitor was found.
 */
#include "pet/placement.h"

#include <gtest/gtest.h>

#include "support/fake_desktop.h"

namespace nilora {
namespace {

Screen screen(Rect bounds, Rect work, double scale = 1.0, bool primary = false) {
  return Screen{bounds, work, scale, 60.0, primary};
}

// Copies the anchor out while the temporary lock is held, so the caller compares a value and holds
// no lock.
std::optional<Anchor> current(PetPlacement& p) { return **p.current_anchor.lock(); }
std::optional<Anchor> saved(PetPlacement& p) { return **p.saved_anchor.lock(); }

TEST(PetPlacement, DefaultPlaceStandsOnTheFloorInsideTheRightEdge) {
  FakeDesktop desk;
  PetPlacement p;
  ASSERT_TRUE(place_pet_default(desk, &p));
  // 1920 - 280 - 16 = 1624 across and 1040 - 340 - 2 = 698 down: 16 px from the right edge, 2 px
  // above the work area's bottom.
  EXPECT_EQ(desk.position(), (WindowPoint{1624, 698}));
  EXPECT_EQ(current(p), (Anchor{1624, 1038}));
  // A default place is not marked as saved, which leaves it for the watchdog to write.
  EXPECT_FALSE(saved(p));
}

TEST(PetPlacement, DefaultPlaceWithoutWindowOrPrimaryScreen) {
  FakeDesktop desk;
  PetPlacement p;
  desk.set_pet(false);
  EXPECT_TRUE(place_pet_default(desk, &p));
  EXPECT_EQ(desk.moves(), 0);

  // No primary: the pet's own screen; neither: nothing done.
  desk.set_pet(true);
  desk.set_screens({screen({0, 0, 1000, 800}, {0, 0, 1000, 760})});
  desk.place({100, 100});
  ASSERT_TRUE(place_pet_default(desk, &p));
  EXPECT_EQ(desk.position(), (WindowPoint{1000 - 280 - 16, 760 - 340 - 2}));
  desk.place({5000, 5000});
  const auto before = desk.moves();
  ASSERT_TRUE(place_pet_default(desk, &p));
  EXPECT_EQ(desk.moves(), before);

  desk.set_screens({default_screen()});
  // A lookup that fails is an error, unlike a lookup that finds no primary, which falls back as
  // above.
  desk.fail_on("primary");
  EXPECT_FALSE(place_pet_default(desk, &p));
}

TEST(PetPlacement, MonitorAtPointTable) {
  FakeDesktop desk;
  // The areas are half open in x, so 1920 belongs to the right one. Each also reaches 200 px below
  // its work area, unscaled: on the right, at scale 1.5, y 1183 still counts and 1184 falls to the
  // primary.
  const Rect left{0, 0, 1920, 1040}, right{1920, 0, 1280, 984};
  desk.set_screens({screen({0, 0, 1920, 1080}, left, 1.0, true), screen({1920, 0, 1280, 1024}, right, 1.5)});
  struct Case {
    int32_t x, y;
    std::optional<Rect> want;
  } cases[] = {
      {0, 0, left},
      {1919, 1040 + 199, left},
      {1919, 1040 + 200, left},  // past every area: the primary's
      {1920, 500, right},
      {1920, 984 + 199, right},
      {1920, 984 + 200, left},
      {-1, 500, left},
      {3200, 10, left},
  };
  for (const auto& c : cases) {
    auto got = monitor_at_point(desk, c.x, c.y);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.want) << c.x << "," << c.y;
  }
  // Without a primary there is nothing to fall back to: the call succeeds with an empty value.
  desk.set_screens({screen({0, 0, 100, 100}, {0, 0, 100, 100})});
  EXPECT_EQ(*monitor_at_point(desk, 500, 500), std::nullopt);
  desk.fail_on("screens");
  EXPECT_FALSE(monitor_at_point(desk, 0, 0));
}

TEST(PetPlacement, ClampKeepsTheWholeWindowInsideAndOnTheFloor) {
  FakeDesktop desk;
  // probe_y helps to choose the monitor and does not set the height: the answer's y is that
  // monitor's floor, even for a probe at 10.
  struct Case {
    int32_t x, probe_y;
    WindowPoint want;
  } cases[] = {
      {5000, 1037, {1920 - 280, 698}},  // unplugged screen: onto the primary's floor
      {-500, 1037, {0, 698}},
      {700, 10, {700, 698}},
      {1640, 1037, {1640, 698}},
  };
  for (const auto& c : cases) {
    auto got = clamp_pet_x(desk, c.x, c.probe_y);
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(**got, c.want) << c.x;
  }
  // A window wider than the area stands at its left edge.
  desk.set_size({2500, 340});
  // Here the right limit is 1920 - 2500 = -580, below the left limit 0, and the left one wins.
  EXPECT_EQ(**clamp_pet_x(desk, 300, 500), (WindowPoint{0, 698}));
}

TEST(PetPlacement, OnScreenUsesThreeQuartersDown) {
  FakeDesktop desk;
  PetPlacement p;
  desk.place({100, 1040 - 255});  // test point y = 785 + 255 = 1040: just off
  EXPECT_FALSE(*pet_on_screen(desk));
  // One pixel higher the test point is 784 + 255 = 1039, the last row inside. The 200 px allowance
  // of monitor_at_point does not apply to this check.
  desk.place({100, 1040 - 256});
  EXPECT_TRUE(*pet_on_screen(desk));
  desk.place({-141, 0});  // centre at -1
  EXPECT_FALSE(*pet_on_screen(desk));
  // No window counts as on screen, so there is nothing to rescue.
  desk.set_pet(false);
  EXPECT_TRUE(*pet_on_screen(desk));
  desk.set_pet(true);
  desk.fail_on("size");
  EXPECT_FALSE(pet_on_screen(desk));
}

TEST(PetPlacement, RestoreTable) {
  // `saved` tells whether the saved anchor is set afterwards. A stored x off every screen is
  // clamped to the right limit 1640, not replaced by the default 1624.
  struct Case {
    const char* name;
    std::optional<Anchor> stored;
    WindowPoint want;
    bool saved;
  } cases[] = {
      {"nothing stored", std::nullopt, {1624, 698}, false},
      {"stored place", Anchor{300, 1038}, {300, 698}, true},
      {"above the floor drops", Anchor{300, 600}, {300, 698}, true},
      {"unplugged screen", Anchor{5000, 1038}, {1640, 698}, true},
  };
  for (const auto& c : cases) {
    FakeDesktop desk;
    PetPlacement p;
    ASSERT_TRUE(restore_pet_position(desk, p, c.stored)) << c.name;
    EXPECT_EQ(desk.position(), c.want) << c.name;
    EXPECT_EQ(current(p), (Anchor{c.want.x, c.want.y + 340})) << c.name;
    EXPECT_EQ(saved(p).has_value(), c.saved) << c.name;
  }
  // Without any screen start-up goes on with nothing placed.
  FakeDesktop bare;
  PetPlacement p;
  bare.set_screens({});
  // Having no screen is not an error, whether or not a place was stored; a move that fails, below,
  // is.
  EXPECT_TRUE(restore_pet_position(bare, p, Anchor{300, 1038}));
  EXPECT_TRUE(restore_pet_position(bare, p, std::nullopt));
  EXPECT_EQ(bare.moves(), 0);
  bare.fail_on("move");
  bare.set_screens({default_screen()});
  EXPECT_FALSE(restore_pet_position(bare, p, Anchor{300, 1038}));
}

TEST(PetPlacement, RestoreOnAMonitorOfAnotherScale) {
  // A window made at scale 1 on the primary, stored on the floor of a second
  // monitor at scale 2, where it is twice as large.
  FakeDesktop desk;
  desk.set_screens({Screen{{0, 0, 1920, 1080}, {0, 0, 1920, 1050}, 1.0, 60.0, true},
                    Screen{{1920, 0, 1920, 1200}, {1920, 0, 1920, 1200}, 2.0, 60.0, false}});
  desk.scale_with_screen({280, 340});
  PetPlacement p;
  ASSERT_TRUE(restore_pet_position(desk, p, Anchor{2520, 1198}));
  EXPECT_EQ(desk.size(), (WindowSize{560, 680}));
  // The top has to come from the size the window takes on the second monitor: 1198 - 680 = 518.
  // With the old height it would be 858, and the feet would end at 1538, below the screen.
  EXPECT_EQ(desk.position(), (WindowPoint{2520, 1198 - 680}));
  EXPECT_EQ(current(p), (Anchor{2520, 1198}));
}

TEST(PetPlacement, ScaleAndEdgeRoom) {
  const Rect a{0, 0, 1920, 1040};
  const WindowSize w{280, 340};
  auto plain = room_and_floor(a, w, 1.0, 96, false);
  EXPECT_EQ(plain.min_x, 0);
  EXPECT_EQ(plain.max_x, 1640);
  EXPECT_EQ(plain.floor_y, 698);
  // Edge mode, robot 96 at scale 1: the centre keeps ceil(59.52) = 60 px.
  auto edge = room_and_floor(a, w, 1.0, 96, true);
  // The limit is on the robot's centre, so the window itself may overhang: min_x is 60 - 140 =
  // -80.
  EXPECT_EQ(edge.min_x + 140, 60);
  EXPECT_EQ(edge.max_x + 140, 1920 - 60);
  auto edge2 = room_and_floor(a, {420, 510}, 1.5, 96, true);
  EXPECT_EQ(edge2.min_x + 210, 90);  // ceil(89.28)
  // The 2 px gap under the window stays 2 at scale 1.5.
  EXPECT_EQ(edge2.floor_y, 1040 - 510 - 2);
  // A window taller than the area: the floor is the area's top.
  EXPECT_EQ(room_and_floor({0, 50, 100, 100}, {80, 400}, 2.0, 96, false).floor_y, 50);
  // Halves round away from zero on both sides, 45 * 1.5 = 67.5 gives 68, and a value too large for
  // int32 stops at its maximum instead of overflowing.
  EXPECT_EQ(to_physical(2.5, 1.0), 3);
  EXPECT_EQ(to_physical(-2.5, 1.0), -3);
  EXPECT_EQ(to_physical(45, 1.5), 68);
  EXPECT_EQ(to_physical(1e300, 2.0), INT32_MAX);
}

TEST(PetPlacement, WatchdogChecksOnceAMinuteAndRetriesAFailedWrite) {
  FakeDesktop desk;
  PetPlacement p;
  std::vector<Anchor> writes;
  bool fail_write = false;
  // Records each write, or refuses it and records nothing while fail_write is set.
  auto save = [&](Anchor a) -> Status {
    if (fail_write) return fail(AppError::framework("disk full"));
    writes.push_back(a);
    return {};
  };
  desk.place({5000, 100});  // off every screen
  pet_position_watchdog(desk, p, 1'000, save);
  // A lost window goes to the default place, not to the nearest edge, which would be 1640.
  EXPECT_EQ(desk.position(), (WindowPoint{1624, 698}));
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], (Anchor{1624, 1038}));
  pet_position_watchdog(desk, p, 2'000, save);
  EXPECT_EQ(writes.size(), 1u);  // unchanged anchor: no write

  desk.place({5000, 100});
  pet_position_watchdog(desk, p, 60'999, save);  // same minute: not checked
  EXPECT_EQ(desk.position(), (WindowPoint{5000, 100}));
  // Exactly 60,000 ms after the check at 1'000, the next one is due.
  pet_position_watchdog(desk, p, 61'000, save);
  EXPECT_EQ(desk.position(), (WindowPoint{1624, 698}));

  // Changes the anchor alone, as a move would, to give the watchdog something to write.
  store_anchor(p.current_anchor, {10, 1038});
  fail_write = true;
  pet_position_watchdog(desk, p, 62'000, save);
  // The saved anchor changes after a successful write, so a failed one leaves the two different
  // and the next call tries again. Writes do not wait for the minute between position checks.
  EXPECT_EQ(saved(p), (Anchor{1624, 1038}));
  fail_write = false;
  pet_position_watchdog(desk, p, 63'000, save);
  EXPECT_EQ(saved(p), (Anchor{10, 1038}));
  EXPECT_EQ(writes.back(), (Anchor{10, 1038}));
}

}  // namespace
}  // namespace nilora
