#include "shell_settings.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace nilora::shell {
namespace {

nlohmann::ordered_json stored_position(TestApp& t) {
  auto prefs = t.call("prefs_get");
  EXPECT_TRUE(prefs) << prefs.error();
  return prefs ? (*prefs)["petPosition"] : nlohmann::ordered_json();
}

void set_anchors(CoreState& s, std::optional<Anchor> saved, std::optional<Anchor> current) {
  **s.placement.saved_anchor.lock() = saved;
  **s.placement.current_anchor.lock() = current;
}

TEST(PetPlaceSetting, ReadsTheSavedAnchor) {
  TestApp t;
  EXPECT_EQ(load_pet_position(t.state()), std::nullopt);
  ASSERT_TRUE(t.call("prefs_set", {{"patch", {{"petPosition", {10, -20}}}}}));
  EXPECT_EQ(load_pet_position(t.state()), (Anchor{10, -20}));
  t.state().db.conn.poison();
  EXPECT_EQ(load_pet_position(t.state()), std::nullopt);
}

TEST(PetPlaceSetting, OnlyAMovedPetIsStoredOnTheWayOut) {
  struct Case {
    const char* name;
    std::optional<Anchor> saved, current;
    nlohmann::json stored;  // petPosition afterwards
  };
  const Case cases[] = {
      {"never placed", std::nullopt, std::nullopt, nullptr},
      {"unmoved", Anchor{5, 6}, Anchor{5, 6}, nullptr},  // equal anchors write nothing, not even the same pair
      {"moved", Anchor{5, 6}, Anchor{300, 700}, {300, 700}},
      {"moved from the default place", std::nullopt, Anchor{-40, 90}, {-40, 90}},
  };
  for (const auto& c : cases) {
    TestApp t;
    set_anchors(t.state(), c.saved, c.current);
    store_pet_position_if_moved(t.state());
    EXPECT_EQ(stored_position(t), c.stored) << c.name;
    EXPECT_EQ(**t.state().placement.saved_anchor.lock(), c.current ? c.current : c.saved) << c.name;
  }
}

TEST(PetPlaceSetting, ABusyDatabaseKeepsTheOldSavedAnchor) {
  TestApp t;
  set_anchors(t.state(), Anchor{1, 2}, Anchor{3, 4});
  t.state().db.conn.poison();
  store_pet_position_if_moved(t.state());
  EXPECT_EQ(**t.state().placement.saved_anchor.lock(), (Anchor{1, 2}));
}

TEST(PetPlaceSetting, ShowRuleFollowsTheSetting) {
  TestApp t;
  EXPECT_FALSE(show_only_when_needed(t.state()));
  ASSERT_TRUE(t.call("prefs_set", {{"patch", {{"showOnlyWhenNeeded", true}}}}));
  EXPECT_TRUE(show_only_when_needed(t.state()));
  t.state().db.conn.poison();
  EXPECT_FALSE(show_only_when_needed(t.state()));
}

}  // namespace
}  // namespace nilora::shell
