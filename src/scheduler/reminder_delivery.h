#pragma once
// The reminder side of a scheduler pass: following calls and releasing the
// reminders that wait for their end, re-arming due reminders and showing or
// holding them. Both steps run inside the pass with the connection lock and
// then the scheduler-state lock held; they queue nothing and send nothing
// themselves, the pass sends what they answer after both locks are released.

#include <functional>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "lib/error.h"
#include "scheduler/core_state.h"
#include "reminders/reminder.h"
#include "scheduler/pet_messages.h"
#include "storage/sqlite.h"

namespace nilora {

// What the pass learnt of the user before the reminder phase.
struct ReminderContext {
  bool in_call = false;
  bool quiet_time = false;
  bool busy = false;
  bool not_present = false;
  // The break hours of the settings the pass already read; without them a
  // re-arm that needs them reads them from the settings.
  std::optional<BreakHours> hours{};
};

// Prunes held ids the user cleared from the list, re-arms every due reminder
// (next time, snooze, flags, a "delivered" row) in one transaction, and then
// either holds the ids or releases everything held as one message. Sets
// `blocked`; clears `welcome_until` when it answers a message. Quiet mode
// (`dnd`) and a running `focus` come from the state.
Result<std::optional<RemindersMessage>> run_reminder_phase(sql::Connection& db, SchedulerState& state,
                                                           const ClockReading& now, const ReminderContext& context);

// What the call step needs of the pass.
struct CallContext {
  bool absent = false;      // a long gap since the last pass, or the user away
  bool in_call = false;     // microphone or camera in use
  bool unknown = false;     // a probe failed: a call end is not noted
  bool after_calls = true;  // the setting `afterCalls`
};

// Follows a call across passes; at its confirmed end (devices free for two
// minutes), or when the user goes away during it, makes the after-call
// reminders due now, and after a call of 45 minutes or more arms the
// after-call check-in offer. The call members are cleared only once the
// release is stored, so a failed release is tried again by the next pass.
Status run_call_step(sql::Connection& db, SchedulerState& state, const ClockReading& now,
                     const CallContext& context);

// Turns the waiting after-call reminders into one-time reminders due now;
// answers how many.
Result<int64_t> release_after_call_reminders(sql::Connection& db, const ClockReading& now);

// The enabled kinds among move and stretch, in kind order.
std::vector<NudgeKind> after_call_kinds(const std::array<bool, kNudgeKindCount>& enabled);

// What the after-call step needs of the pass.
struct AfterCallContext {
  std::vector<NudgeKind> kinds;  // after_call_kinds of the health-break settings
  bool focus_running = false;
  bool paused = false;       // break check-ins paused
  bool can_deliver = false;  // nothing sent yet and the user is at a natural pause
  int64_t spacing_ms = 600000;
  // Writes the shown records of all kinds at once, before the state changes;
  // a failure fails the pass and leaves the offer waiting.
  std::function<Status(const std::vector<NudgeKind>&)> record_shown;
};

// Shows, keeps or drops a waiting after-call offer.
Result<std::optional<AfterCallMessage>> run_after_call_step(SchedulerState& state, const ClockReading& now,
                                                            const AfterCallContext& context);

// Helpers the pass shares with the day-start greeting and the sleep.
bool any_reminder_late(const std::vector<Reminder>& reminders, const LocalDateTime& now);
std::optional<LocalDateTime> earliest_due(const std::vector<Reminder>& reminders);
void prune_held_reminders(std::vector<std::string>& held_ids, const std::set<std::string>& cleared);
// The earliest next due or snooze time of any active reminder, through the indexes.
Result<std::optional<LocalDateTime>> next_reminder_time(sql::Connection& db);

}  // namespace nilora
