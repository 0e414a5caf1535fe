#pragma once
// The pet window's movements: eased glides, drops onto the floor and walks,
// one frame per refresh of the pet's screen.

#include <cstdint>
#include <string_view>

#include "lib/error.h"
#include "pet/state.h"
#include "platform/desktop.h"
#include "platform/frame_clock.h"

namespace nilora {

using Easing = double (*)(double);
double ease_soft(double t);
double ease_fall(double t);
double ease_linear(double t);
// "soft", "fall"; any other name is linear.
Easing easing_named(std::string_view name);

struct MotionRequest {
  uint64_t generation = 0;  // the claim's; a stop raises it and ends the movement
  WindowPoint target;
  uint64_t ms = 0;
  Easing ease = ease_linear;
  bool edge_mode = false;
  double robot_size = 96;
};

// Runs the movement to its end (true) or until a stop (false). Progress is
// taken from the clock; the work area is read again at most every 300 ms.
Result<bool> animate_pet_window(Desktop& desk, PetMotion& motion, FrameClock& clock, const MotionRequest& req);

// Gives a claim back when it leaves scope, whatever path the movement took.
class ClaimHold {
 public:
  explicit ClaimHold(MotionToken t) : token_(std::move(t)) {}
  ClaimHold(ClaimHold&& o) noexcept : token_(std::move(o.token_)), held_(std::exchange(o.held_, false)) {}
  ClaimHold(const ClaimHold&) = delete;
  ClaimHold& operator=(const ClaimHold&) = delete;
  ClaimHold& operator=(ClaimHold&&) = delete;
  ~ClaimHold() {
    if (held_) release_motion_claim(token_);
  }
  const MotionToken& token() const { return token_; }

 private:
  MotionToken token_;
  bool held_ = true;
};

}  // namespace nilora
