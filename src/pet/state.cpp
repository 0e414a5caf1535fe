/*
 * Lets one movement at a time claim the pet window through the shared `busy` flag; the generation
 * noted in the token later tells whether that movement was cancelled.
 */
#include "pet/state.h"

namespace nilora {

std::optional<MotionToken> take_motion_claim(PetMotion& motion) {
  auto held = motion.move_lock.lock();
  if (!held) return std::nullopt;
  if (motion.busy->exchange(true)) return std::nullopt;
  return MotionToken{motion.busy, motion.generation, motion.generation->load()};
}

void release_motion_claim(const MotionToken& token) {
  if (token.generation->load() == token.taken_at_generation) token.busy->store(false);
}

bool motion_still_current(const MotionToken& token) {
  return token.generation->load() == token.taken_at_generation;
}

}  // namespace nilora
