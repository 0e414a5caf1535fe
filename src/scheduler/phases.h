#pragma once
// The phases of a scheduler pass that other features fill in. The pass calls
// them in this order while it holds both locks; each default lives in a file
// of its own (phase_*.cpp) that the owning feature replaces. A phase reads the
// gate values of the frame and queues its messages on it; an error ends the
// pass.

#include "lib/error.h"
#include "scheduler/pass.h"

namespace nilora {

// Once per run: restores the open focus session into `st.focus`.
Status restore_focus_phase(PassFrame& f);

// The user was active for `secs` since the previous pass: counts them towards
// each break kind.
Status count_active_seconds_phase(PassFrame& f, int64_t secs);

// Calls: start, debounced end or an absence, release of after-call reminders,
// after-call check-in due.
Status calls_phase(PassFrame& f);

// Closes a focus session whose end has passed and keeps it in `st.focus_done`.
Status focus_expiry_phase(PassFrame& f);

// Prunes held reminder ids, then delivers due reminders or holds them. A
// reminders message, when there is one, must be the first of `f.outgoing`.
Status deliver_reminders_phase(PassFrame& f);

// Announces a finished focus session (needs only `f.deliverable`).
Status focus_done_phase(PassFrame& f);

// The start-of-day greeting.
Status day_start_phase(PassFrame& f);

// The check-in after a long call.
Status after_call_phase(PassFrame& f);

// Due break kinds: collecting, dropping stale ones, the "nudge" message.
Status nudge_phase(PassFrame& f);

// The end-of-day question.
Status day_end_phase(PassFrame& f);

// After the locks are released: puts a pet window that left every screen back.
void pet_watchdog_phase(CoreState& app);

// Start-up, on a thread of its own after the scheduler thread: reopens the
// sticky-note windows. It must return soon once `app.scheduler.stopping` is set.
void restore_sticky_notes(CoreState& app);

}  // namespace nilora
