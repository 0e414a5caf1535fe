// Reopening the sticky-note windows at start-up.
#include "scheduler/phases.h"

namespace nilora {

void restore_sticky_notes(CoreState& app) { (void)app; }

}  // namespace nilora
