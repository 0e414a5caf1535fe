// Health-break check-ins within the scheduler pass.
#include <algorithm>

#include "breaks/events.h"
#include "breaks/settings.h"
#include "scheduler/phases.h"

namespace nilora {

namespace {

constexpr int64_t kPendingLifetimeMs = 10 * 60'000;
// A dropped kind comes back after this many more counted seconds.
constexpr int64_t kDroppedComesBackSecs = 20 * 60;
constexpr int64_t kIdlePauseSecs = 60;

bool contains(const std::vector<NudgeKind>& kinds, NudgeKind k) {
  return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

}  // namespace

Status count_active_seconds_phase(PassFrame& f, int64_t secs) {
  // Water is drunk whatever the user does; the body breaks count only while
  // the user works, and an idle user in a call is still working.
  const bool idle = f.context.user.idle_secs >= kIdlePauseSecs && !f.context.in_call;
  for (NudgeKind k : kNudgeKinds) {
    if (k != NudgeKind::Water && idle) continue;
    f.st.active_secs[kind_index(k)] += secs;
  }
  return {};
}

Status nudge_phase(PassFrame& f) {
  SchedulerState& st = f.st;
  const int64_t now = f.now.utc_ms;
  if (f.paused) {
    st.pending_kinds.clear();
    st.pending_since.reset();
    return {};
  }
  if (!f.focus_running()) {
    for (const NudgeSetting& s : f.settings) {
      if (!s.enabled) continue;
      if (s.kind == NudgeKind::Break && st.break_shown) continue;
      if (st.active_secs[kind_index(s.kind)] < int64_t{s.interval_minutes} * 60) continue;
      if (!contains(st.pending_kinds, s.kind)) st.pending_kinds.push_back(s.kind);
    }
  }
  if (st.pending_kinds.empty()) return {};
  if (!st.pending_since) st.pending_since = now;

  if (now - *st.pending_since > kPendingLifetimeMs) {
    for (NudgeKind k : st.pending_kinds) {
      const NudgeSetting* s = find_setting(f.settings, k);
      const int64_t interval = s ? int64_t{s->interval_minutes} * 60 : 60 * 60;
      st.active_secs[kind_index(k)] = std::max<int64_t>(interval - kDroppedComesBackSecs, 0);
    }
    st.pending_kinds.clear();
    st.pending_since.reset();
    return {};
  }

  if (!f.can_deliver || !f.spacing_ok()) return {};

  const bool with_break = contains(st.pending_kinds, NudgeKind::Break);
  const std::vector<NudgeKind> kinds = with_break ? std::vector{NudgeKind::Break} : st.pending_kinds;
  // The rows first: a failed write leaves the list pending for the next pass.
  if (auto r = record_check_in(f.conn, now, kinds); !r) return r;

  const bool water_waits = with_break && contains(st.pending_kinds, NudgeKind::Water);
  st.pending_kinds.clear();
  st.pending_since.reset();
  if (with_break) {
    // The long break is a move, eyes and stretch break too.
    st.break_shown = true;
    for (NudgeKind k : {NudgeKind::Move, NudgeKind::Eyes, NudgeKind::Stretch}) st.active_secs[kind_index(k)] = 0;
    if (water_waits) {
      st.pending_kinds = {NudgeKind::Water};
      st.pending_since = now;
    }
  }
  for (NudgeKind k : kinds) st.active_secs[kind_index(k)] = 0;
  if (with_break || contains(kinds, NudgeKind::Move) || contains(kinds, NudgeKind::Stretch))
    st.after_call_due_at.reset();
  f.queue_prompt(NudgeMessage{kinds});
  return {};
}

}  // namespace nilora
