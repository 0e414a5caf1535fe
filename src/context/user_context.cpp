/*
 * Builds the user context of a pass from a probe's answers, and converts raw tick counts and
 * notification states into context values.
 */
#include "context/user_context.h"

namespace nilora {

PassContext read_pass_context(ContextProbe& probe) {
  PassContext out;
  out.user = probe.probe();
  if (out.user.not_present) return out;
  const CallScan scan = probe.scan_in_call();
  out.in_call = scan.in_call;
  if (scan.unknown) out.user.unknown = true;
  return out;
}

uint64_t idle_secs_from_ticks(uint32_t now_tick, uint32_t last_input_tick) {
  // With now at 500 and the last input at 4294966796, the difference wraps to 1000, one second.
  const uint32_t elapsed = now_tick - last_input_tick;
  return elapsed / 1000u;
}

void apply_notification_state(UserContext& ctx, bool query_ok, int32_t state) {
  // After a failed query the state is not used; 0 leads to the default case.
  if (!query_ok) state = 0;
  switch (state) {
    case 1: ctx.not_present = true; break;
    case 2:
    case 3:
    case 4: ctx.busy = true; break;
    case 5:
    case 7: break;
    case 6: ctx.quiet_time = true; break;
    default: ctx.unknown = true; break;
  }
  if (!query_ok) ctx.unknown = true;
}

}  // namespace nilora
