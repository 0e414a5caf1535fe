// The start-of-day greeting and the end-of-day question within the scheduler pass.
#include "scheduler/phases.h"

namespace nilora {

Status day_start_phase(PassFrame& f) {
  (void)f;
  return {};
}

Status day_end_phase(PassFrame& f) {
  (void)f;
  return {};
}

}  // namespace nilora
