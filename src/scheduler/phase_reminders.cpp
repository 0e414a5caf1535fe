// Reminder delivery within the scheduler pass.
#include "scheduler/reminder_delivery.h"
#include "scheduler/phases.h"

namespace nilora {

// Turns the frame's values into a ReminderContext and leaves the decision to run_reminder_phase.
// An empty answer changes nothing on the frame.
Status deliver_reminders_phase(PassFrame& f) {
  const UserContext& user = f.context.user;
  const ReminderContext context{.in_call = f.context.in_call,
                                .quiet_time = user.quiet_time,
                                .busy = user.busy,
                                .not_present = user.not_present,
                                .hours = break_hours_window(f.prefs.active_from, f.prefs.active_until)};
  auto message = run_reminder_phase(f.conn, f.st, f.now, context);
  if (!message) return fail(message.error());
  if (*message) {
    // The ids must be copied before the next statement moves the message away. An item without an
    // id adds an empty text.
    for (const auto& item : (*message)->items) f.handed_out.push_back(item.value("id", std::string()));
    f.outgoing.insert(f.outgoing.begin(), PetMessage{std::move(**message)});
    f.nothing_sent = false;
  }
  return {};
}

}  // namespace nilora
