/*
 * Builds the two callbacks the break commands work through: one runs their code on the scheduler's
 * state while its lock is held, the other shows the pet window and then sends it a nudge preview.
 * Both keep a reference to core, so core must outlive the hooks.
 */
#include "core/breaks_hooks.h"

#include "scheduler/windows.h"

namespace nilora {

BreaksHooks breaks_hooks(CoreState& core) {
  BreaksHooks hooks;
  hooks.lock = [&core](const std::function<Status(BreaksView&)>& body) -> Status {
    auto held = core.scheduler.state.lock();
    // When the lock cannot be taken, its error is the answer and body never runs.
    if (!held) return fail(held.error());
    SchedulerState& st = **held;
    BreaksView view{st, SchedulerGlance{.last_tick_at = st.last_tick_at,
                                        .focus_running = st.focus.has_value(),
                                        .paused_until = st.paused_until,
                                        .wrapped_until = st.wrapped_until}};
    return body(view);
  };
  hooks.preview = [&core](NudgeKind kind) {
    (void)core.platform.windows.show(kPetWindow);
    emit_pet_message(core, NudgePreviewMessage{kind});
  };
  return hooks;
}

}  // namespace nilora
