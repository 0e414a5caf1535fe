#include "lib/part_lock.h"

#include <gtest/gtest.h>

#include "scheduler/core_state.h"

namespace nilora {
namespace {

// A feature's part is the same memory the scheduler sees under its one lock,
// and a poisoned lock keeps the feature's body from running.
TEST(PartLock, AFeatureChangesItsPartOfTheSchedulerStateUnderTheOneLock) {
  Guarded<SchedulerState> whole;
  PartLock<QuietState> quiet = lock_part<QuietState>(whole);
  ASSERT_TRUE(quiet([](QuietState& q) -> Status {
    q.dnd = true;
    return {};
  }));
  EXPECT_TRUE((*whole.lock())->dnd);

  whole.poison();
  bool ran = false;
  auto r = quiet([&](QuietState&) -> Status {
    ran = true;
    return {};
  });
  EXPECT_FALSE(r);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace nilora
