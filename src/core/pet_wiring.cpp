// The pet window's commands bound to the running program: its desktop, its
// place and motion, the GUI thread's show and hide, and the voice stop.
#include "core/wiring.h"
#include "pet/commands.h"

namespace nilora {

namespace {
constexpr const char* kPet = "pet";
}

PetServices pet_services(CoreState& core) {
  static SteadyFrameClock steady;
  PetServices s;
  s.desk = core.platform.desktop;
  s.placement = &core.placement;
  s.motion = &core.motion;
  s.frames = core.platform.frames ? core.platform.frames : &steady;
  // The window host queues both to the GUI thread; neither takes the focus.
  s.show = [&core] {
    if (!core.platform.windows.is_visible(kPet)) (void)core.platform.windows.show(kPet);
  };
  s.hide = [&core] {
    (void)core.platform.windows.hide(kPet);
    core.platform.shell.sound_stops().stop_voice_clip();
  };
  return s;
}

}  // namespace nilora
