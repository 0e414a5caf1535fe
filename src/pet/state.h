#pragma once
// Where the pet window stands and the claim a movement holds on it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "lib/lock.h"

namespace nilora {

// Where the pet window stands: x and bottom y in physical pixels.
struct Anchor {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Anchor&) const = default;
};

struct PetPlacement {
  Guarded<std::optional<Anchor>> current_anchor;
  Guarded<std::optional<Anchor>> saved_anchor;
  Guarded<std::optional<int64_t>> last_check;  // monotonic ms
};

// The claim a movement holds on the pet window.
struct MotionToken {
  std::shared_ptr<std::atomic<bool>> busy;
  std::shared_ptr<std::atomic<uint64_t>> generation;
  uint64_t taken_at_generation = 0;
};

struct PetMotion {
  std::shared_ptr<std::atomic<bool>> busy = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<uint64_t>> generation = std::make_shared<std::atomic<uint64_t>>(0);
  Guarded<> move_lock;
  // Raised under move_lock by every change of the window's size, so that a
  // movement in flight keeps the feet where its plan put them.
  std::shared_ptr<std::atomic<uint64_t>> refits = std::make_shared<std::atomic<uint64_t>>(0);
};

// Under move_lock: the claim when no movement holds one, else nothing (also
// when move_lock is poisoned).
std::optional<MotionToken> take_motion_claim(PetMotion& motion);
// Gives the claim back; a movement cancelled since it took the claim leaves
// `busy` to whoever cancelled it.
void release_motion_claim(const MotionToken& token);
// True while nothing has cancelled the movement that holds `token`.
bool motion_still_current(const MotionToken& token);

}  // namespace nilora
