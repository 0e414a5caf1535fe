#pragma once
// The pet window's commands: show, hide, fit, bounds, cursor and the
// movements. The composition root binds what lies above the features.

#include <functional>

#include "lib/commands.h"
#include "pet/state.h"
#include "pet/walks.h"
#include "platform/desktop.h"
#include "platform/frame_clock.h"

namespace nilora {

struct PetServices {
  Desktop* desk = nullptr;  // none: there is no pet window
  PetPlacement* placement = nullptr;
  PetMotion* motion = nullptr;
  FrameClock* frames = nullptr;
  // Hand the show or hide to the GUI thread and return at once; the hide also
  // stops the voice clip.
  std::function<void()> show;
  std::function<void()> hide;
  // The walks' threads, owned by the core, which stops them before any state
  // a walk uses goes; none: no walk starts.
  WalkThreads* walks = nullptr;
};

// pet_show, pet_hide, pet_fit, pet_bounds, pet_cursor, pet_walk and
// pet_motion_stop on the common workers; pet_motion and pet_settle on the
// long lane, so that a minute-long movement delays no other command.
void register_pet_commands(CommandTable& table, PetServices services);

// The movements themselves, for tests and the harness.
Result<bool> pet_motion(PetServices& s, uint64_t token, double dx, double lift, uint64_t ms,
                        std::string_view ease, double robot_size, bool edge_mode);
Result<uint64_t> pet_motion_stop(PetServices& s, bool settle);
Result<double> pet_settle(PetServices& s);
// Fits the window to `height` logical pixels in one geometry change, its
// bottom edge (the robot's feet) kept where it is; takes the move lock.
Status pet_fit(PetServices& s, double height);
struct WalkAnswer {
  double dx = 0;
  uint64_t ms = 0;
};
// Starts the walk on a thread of its own; `start_thread` is the way a thread
// is started (tests make it fail).
Result<WalkAnswer> pet_walk(PetServices& s, double dx,
                            const std::function<bool(std::function<void()>)>& start_thread = {});
// Waits until no movement holds the claim.
void wait_for_motion(PetServices& s);

}  // namespace nilora
