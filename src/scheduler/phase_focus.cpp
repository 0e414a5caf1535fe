// Focus sessions within the scheduler pass.
#include "scheduler/phases.h"

namespace nilora {

Status restore_focus_phase(PassFrame& f) {
  (void)f;
  return {};
}

Status focus_expiry_phase(PassFrame& f) {
  (void)f;
  return {};
}

Status focus_done_phase(PassFrame& f) {
  (void)f;
  return {};
}

}  // namespace nilora
