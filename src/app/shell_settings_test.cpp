/*
 * Walks one test app through the show rule's answers: off at first, on once patched, off when
 * reading fails.
 */
#include "shell_settings.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace nilora::shell {
namespace {

TEST(PetPlaceSetting, ShowRuleFollowsTheSetting) {
  TestApp t;
  EXPECT_FALSE(show_only_when_needed(t.state()));
  ASSERT_TRUE(t.call("prefs_set", {{"patch", {{"showOnlyWhenNeeded", true}}}}));
  EXPECT_TRUE(show_only_when_needed(t.state()));
  // The patch above is still in force, so false now comes from the failed read.
  t.state().db.file.poison();
  EXPECT_FALSE(show_only_when_needed(t.state()));
}

}  // namespace
}  // namespace nilora::shell
