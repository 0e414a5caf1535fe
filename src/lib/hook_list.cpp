// The one place where subsystems plug their start-up and background steps in.
#include "lib/commands.h"

namespace nilora {

void install_hooks(Hooks& hooks) {
  (void)hooks;
}

}  // namespace nilora
