#pragma once
// What the user is doing right now, asked of the desktop before every
// scheduler pass: idle time, away, busy with a full-screen program, quiet time,
// remote session, power saving, and whether a microphone or camera is in use
// (which the scheduler takes as a call).
//
// `unknown` is only for a probe that really failed or answered something out
// of range: it holds every check-in back, so a facility the desktop simply does
// not have must answer "no" instead.

#include <cstdint>
#include <functional>

namespace nilora {

// The idle time a desktop that cannot tell one answers: the user counts as
// present and pausing, long enough after the last key for a prompt and far
// from away, so prompts are delivered and nobody is taken for absent.
inline constexpr uint64_t kPausingIdleSecs = 3;

struct UserContext {
  uint64_t idle_secs = 0;  // whole seconds since the last input; 0 when unreadable
  bool not_present = false;
  bool busy = false;
  bool quiet_time = false;
  bool remote_session = false;
  bool battery_saver = false;
  bool unknown = false;
};

struct CallScan {
  bool in_call = false;
  bool unknown = false;  // no capture device could be inspected at all
};

// One implementation per desktop, plus the fake of the harness and the tests.
// Both calls run on the scheduler thread before it takes any lock, so they may
// block briefly but must not take the program's locks.
class ContextProbe {
 public:
  virtual ~ContextProbe() = default;
  virtual UserContext probe() = 0;
  // Only whether the user is busy (a full-screen program) or in quiet time,
  // the rest of the answer left at its defaults: what a sound's gate reads,
  // on every click. It must not wait on anything slower than the whole
  // probe's cheapest part, or the first sound after a pause is heard late; a
  // desktop whose whole probe is that cheap answers with it.
  virtual UserContext probe_busy_or_quiet() { return probe(); }
  // Microphone or camera capturing right now.
  virtual CallScan scan_in_call() = 0;

  // Who to wake at the user's first input after an absence: the scheduler,
  // so that Nilo wakes with the user rather than at its next pass, which may
  // be a minute away. Set at the scheduler's start and cleared ({}) at its
  // stop; once this returns, the wake it replaced is neither running nor
  // called again. Called from a thread of the probe's own.
  virtual void set_return_wake(std::function<void()> /*wake*/) {}
  // The pass found the user away: call the return wake once, at the first
  // input after the last probe's reading (at once when there was one since).
  // A desktop that cannot tell input as it comes does nothing, and a later
  // pass finds the return.
  virtual void watch_for_return() {}
};

// The context of one pass: the probe, then the call scan, which is skipped
// (no call) while the user is not present.
struct PassContext {
  UserContext user;
  bool in_call = false;
};
PassContext read_pass_context(ContextProbe& probe);

// Idle seconds from two 32-bit millisecond tick counts; the subtraction wraps
// so that a counter that overflowed between the two readings still gives the
// true distance.
uint64_t idle_secs_from_ticks(uint32_t now_tick, uint32_t last_input_tick);

// Folds a notification-state answer (1 not present, 2 busy, 3 full-screen
// game, 4 presentation, 5 accepts notifications, 6 quiet time, 7 store app in
// front) into the context; a failed query or any other value sets `unknown`.
void apply_notification_state(UserContext& ctx, bool query_ok, int32_t state);

}  // namespace nilora
