// Calls within the scheduler pass: their start and end, the reminders that
// wait for the end of a call, and the check-in after a long one.
#include "breaks/events.h"
#include "scheduler/reminder_delivery.h"
#include "scheduler/phases.h"

namespace nilora {

Status calls_phase(PassFrame& f) {
  return run_call_step(f.conn, f.st, f.now,
                       CallContext{.absent = f.long_gap || f.away,
                                   .in_call = f.context.in_call,
                                   .unknown = f.context.user.unknown,
                                   .after_calls = f.prefs.after_calls});
}

Status after_call_phase(PassFrame& f) {
  std::array<bool, kNudgeKindCount> enabled{};
  for (const auto& s : f.settings) enabled[kind_index(s.kind)] = s.enabled;
  AfterCallContext context{
      .kinds = after_call_kinds(enabled),
      .focus_running = f.focus_running(),
      .paused = f.paused,
      .can_deliver = f.can_deliver,
      .spacing_ms = f.spacing,
      .record_shown = [&f](const std::vector<NudgeKind>& kinds) {
        return record_check_in(f.conn, f.now.utc_ms, kinds);
      }};
  auto message = run_after_call_step(f.st, f.now, context);
  if (!message) return fail(message.error());
  if (*message) f.outgoing.push_back(PetMessage{std::move(**message)});
  return {};
}

}  // namespace nilora
