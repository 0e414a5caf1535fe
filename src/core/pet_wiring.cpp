// The pet window's commands bound to the running program: its desktop, its
// place and motion, the GUI thread's show and hide, and the voice stop.
#include "core/wiring.h"
#include "pet/commands.h"
#include "pet/visibility.h"

namespace nilora {

PetServices pet_services(CoreState& core) {
  static SteadyFrameClock steady;
  PetServices s;
  s.desk = core.platform.pet_desktop;
  s.placement = &core.placement;
  s.motion = &core.motion;
  s.frames = core.platform.frames ? core.platform.frames : &steady;
  s.show = [&core] { show_pet_on_main_thread(core); };
  s.hide = [&core] { hide_pet_on_main_thread(core); };
  s.walks = &core.walks;
  return s;
}

}  // namespace nilora
