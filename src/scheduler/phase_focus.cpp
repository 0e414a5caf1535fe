// Focus sessions within the scheduler pass.
#include <algorithm>

#include "breaks/events.h"
#include "focus/sessions.h"
#include "scheduler/phases.h"
#include "work/tasks.h"

namespace nilora {

Status restore_focus_phase(PassFrame& f) { return restore_focus(f.st, f.conn, f.now.utc_ms); }

Status focus_expiry_phase(PassFrame& f) { return expire_focus(f.st, f.conn, f.now.utc_ms); }

Status focus_done_phase(PassFrame& f) {
  SchedulerState& st = f.st;
  if (!st.focus_done || !f.deliverable) return {};
  const FocusDone& done = *st.focus_done;

  std::optional<FocusTaskRef> task;
  if (done.task_id) {
    // A task that is gone or cannot be read is no failure: the message names none.
    if (auto t = find_task(f.conn, *done.task_id); t && !t->completed) task = FocusTaskRef{t->id, t->version};
  }
  const std::vector<NudgeKind> kinds = f.paused ? std::vector<NudgeKind>{} : focus_done_kinds(f.settings);

  // The shown rows go in together, and the result is taken only once they are
  // in: a failure leaves it to the next pass with nothing half written.
  if (!kinds.empty()) {
    if (auto r = record_check_in(f.conn, f.now.utc_ms, kinds); !r) return r;
  }

  FocusDoneMessage message{done.minutes, kinds, std::move(task)};
  st.focus_done.reset();
  for (NudgeKind k : kinds) st.active_secs[kind_index(k)] = 0;
  if (!kinds.empty()) {
    st.active_secs[kind_index(NudgeKind::Break)] = 0;
    std::erase(st.pending_kinds, NudgeKind::Break);
  }
  std::erase_if(st.pending_kinds,
                [&](NudgeKind k) { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); });
  if (st.pending_kinds.empty()) st.pending_since.reset();
  // Unlike the other prompts it needs no spacing and may follow a reminders
  // message, but it starts the spacing for the rest.
  st.last_prompt_at = f.now.utc_ms;
  f.outgoing.push_back(std::move(message));
  return {};
}

}  // namespace nilora
