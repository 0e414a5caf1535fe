// The pet window's own upkeep after each scheduler pass.
#include "scheduler/phases.h"

namespace nilora {

void pet_watchdog_phase(CoreState& app) { (void)app; }

}  // namespace nilora
