// Reminder delivery within the scheduler pass.
#include "scheduler/phases.h"

namespace nilora {

Status deliver_reminders_phase(PassFrame& f) {
  (void)f;
  return {};
}

}  // namespace nilora
