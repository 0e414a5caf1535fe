/*
 * Checks how a pet movement claims the right to run and gives it back, and that the scheduler's
 * shared state starts empty. A claim sets `busy` and stays current until the generation moves on;
 * releasing it clears `busy` only while it is current.
 */
#include "scheduler/core_state.h"

#include <gtest/gtest.h>

namespace nilora {
namespace {

// What pet_motion_stop does to a running movement.
void cancel(PetMotion& m) {
  // Raised before `busy` is cleared: the other way round, a claim taken in between would be made
  // stale at once.
  m.generation->fetch_add(1);
  m.busy->store(false);
}

TEST(MotionClaim, OneMovementAtATime) {
  PetMotion m;
  auto first = take_motion_claim(m);
  ASSERT_TRUE(first);
  EXPECT_FALSE(take_motion_claim(m));
  release_motion_claim(*first);
  EXPECT_FALSE(m.busy->load());
  EXPECT_TRUE(take_motion_claim(m));
}

TEST(MotionClaim, ACancelledMovementLeavesBusyToTheCanceller) {
  PetMotion m;
  auto old = take_motion_claim(m);
  ASSERT_TRUE(old);
  cancel(m);
  EXPECT_FALSE(motion_still_current(*old));
  auto next = take_motion_claim(m);  // a new movement starts after the cancel
  ASSERT_TRUE(next);
  release_motion_claim(*old);  // the old one ends late
  EXPECT_TRUE(m.busy->load());
  EXPECT_TRUE(motion_still_current(*next));
  release_motion_claim(*next);
  EXPECT_FALSE(m.busy->load());
}

TEST(MotionClaim, APoisonedMoveLockGivesNoClaim) {
  PetMotion m;
  m.move_lock.poison();
  EXPECT_FALSE(take_motion_claim(m));
  EXPECT_FALSE(m.busy->load());
}

TEST(SharedStates, StartEmpty) {
  Scheduler s;
  auto st = s.state.lock();
  ASSERT_TRUE(st);
  EXPECT_FALSE((*st)->last_tick_at || (*st)->focus || (*st)->day_end || (*st)->dnd || (*st)->blocked);
  // The extra parentheses keep the comma in the template arguments from splitting the macro's.
  EXPECT_EQ((*st)->active_secs, (std::array<int64_t, 5>{}));
  EXPECT_EQ((*st)->pet_snapshot, PetState{});
  EXPECT_FALSE(s.ready.load());
  EXPECT_FALSE(**s.wake.lock());
}

}  // namespace
}  // namespace nilora
