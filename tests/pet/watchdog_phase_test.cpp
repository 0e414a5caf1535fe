// The scheduler's pet phase (also the exit's last run) keeps the pet's place
// in the setting `petPosition`.
#include <gtest/gtest.h>

#include "scheduler/phases.h"
#include "support/test_app.h"

namespace nilora {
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

TEST(PetPlaceSetting, TheWatchdogStoresOnlyAMovedPet) {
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
    pet_watchdog_phase(t.state());
    EXPECT_EQ(stored_position(t), c.stored) << c.name;
    EXPECT_EQ(**t.state().placement.saved_anchor.lock(), c.current ? c.current : c.saved) << c.name;
  }
}

TEST(PetPlaceSetting, ABusyDatabaseKeepsTheOldSavedAnchor) {
  TestApp t;
  set_anchors(t.state(), Anchor{1, 2}, Anchor{3, 4});
  t.state().db.file.poison();
  pet_watchdog_phase(t.state());
  EXPECT_EQ(**t.state().placement.saved_anchor.lock(), (Anchor{1, 2}));
}

}  // namespace
}  // namespace nilora
