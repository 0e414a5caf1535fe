// Calls within the scheduler pass: their start and end, the reminders that
// wait for the end of a call, and the check-in after a long one.
#include "scheduler/phases.h"

namespace nilora {

Status release_after_call_reminders_phase(PassFrame& f) {
  (void)f;
  return {};
}

Status calls_phase(PassFrame& f) {
  (void)f;
  return {};
}

Status after_call_phase(PassFrame& f) {
  (void)f;
  return {};
}

}  // namespace nilora
