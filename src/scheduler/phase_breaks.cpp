// Health-break check-ins within the scheduler pass.
#include "scheduler/phases.h"

namespace nilora {

Status count_active_seconds_phase(PassFrame& f, int64_t secs) {
  (void)f;
  (void)secs;
  return {};
}

Status nudge_phase(PassFrame& f) {
  (void)f;
  return {};
}

}  // namespace nilora
