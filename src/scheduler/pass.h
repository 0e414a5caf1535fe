#pragma once
// One scheduler pass. The pass reads the clock and the user's context, takes
// the connection lock and then the scheduler-state lock, runs its phases in a
// fixed order, builds the pet state and the sleep, releases both locks, and
// only then sends events, moves windows and starts the daily jobs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/user_context.h"
#include "scheduler/core_state.h"
#include "scheduler/pass_rules.h"
#include "scheduler/pet_messages.h"
#include "storage/settings/prefs.h"
#include "storage/settings/scheduler_prefs.h"

namespace nilora {

// Everything one pass knows while it holds the locks. Phases read the gate
// values and queue their messages here.
struct PassFrame {
  PassFrame(CoreState& a, sql::Connection& c, SchedulerState& s, const ClockReading& n, const PassContext& ctx)
      : app(a), conn(c), st(s), now(n), today(format_local_day(n.local)), context(ctx) {}

  CoreState& app;
  sql::Connection& conn;
  SchedulerState& st;

  ClockReading now;
  std::string today;  // local day of `now`
  PassContext context;

  int64_t gap_ms = 0;  // since the previous pass, 0 on the first
  std::optional<int64_t> previous_tick;
  bool long_gap = false;

  Prefs prefs;
  std::vector<NudgeSetting> settings;

  bool away = false;
  // Set when the user came back this pass: how long the absence lasted.
  std::optional<int64_t> back_ms;
  bool returned = false;  // back for a welcome: away at least five minutes

  Gates gates;
  bool paused = false;
  bool nothing_sent = true;  // no reminders message this pass
  bool deliverable = false;
  bool can_deliver = false;
  int64_t spacing = kMaxSpacingMs;
  bool resting = false;

  // Set by the day phases for the retry hint: the greeting was ready for today
  // but not shown, the day-end question was due but not asked.
  bool day_start_waiting = false;
  bool day_end_waiting = false;

  std::vector<PetMessage> outgoing;
  // The reminder ids of the reminders message in `outgoing`, already re-armed
  // in the database.
  std::vector<std::string> handed_out;

  bool focus_running() const { return st.focus.has_value(); }
  bool spacing_ok() const { return spacing_allows(st.last_prompt_at, now.utc_ms, spacing); }
  bool queued(std::string_view type) const;
  // Queues a check-in-type message and starts the spacing from now.
  void queue_prompt(PetMessage message);
};

// One pass; answers the seconds to sleep (1 to 60) or the error that ended it.
Result<int64_t> scheduler_tick(CoreState& app);

// Whether the pass itself hid the sticky notes or the pet window for a
// full-screen program (and so must show them again).
struct FullScreenFlags {
  bool stickies_hidden = false;
  bool pet_hidden = false;
};
FullScreenFlags full_screen_flags(CoreState& app);

}  // namespace nilora
