/*
 * Hands each feature a narrow view of the scheduler's state. A command passes a body to its lock
 * function, which takes the state lock, builds the view from references into the state and returns
 * the body's result. The references are good only until the body returns, so a body must not keep
 * them.
 */
#include "core/feature_parts.h"

#include "lib/part_lock.h"
#include "scheduler/scheduler.h"
#include "scheduler/windows.h"

namespace nilora {

namespace {

// Built once per feature and captured by value in its lock function; the state is locked at each
// call, not here.
PartLock<SchedulerState> scheduler_memory(CoreState& core) { return lock_part<SchedulerState>(core.scheduler.state); }

}  // namespace

BreaksHooks breaks_hooks(CoreState& core) {
  BreaksHooks hooks;
  hooks.lock = [memory = scheduler_memory(core)](const std::function<Status(BreaksView&)>& body) -> Status {
    return memory([&](SchedulerState& st) {
      BreaksView view{st, SchedulerGlance{.last_tick_at = st.last_tick_at,
                                          .focus_running = st.focus.has_value(),
                                          .paused_until = st.paused_until,
                                          .wrapped_until = st.wrapped_until}};
      return body(view);
    });
  };
  hooks.preview = [&core](NudgeKind kind) {
    (void)core.platform.window_visibility.show(kPetWindow);
    emit_pet_message(core, NudgePreviewMessage{kind});
  };
  return hooks;
}

FocusLock focus_lock(CoreState& core) {
  return [memory = scheduler_memory(core)](const std::function<Status(FocusParts)>& body) -> Status {
    // The one state object fills both members of FocusParts, so the two are views of the same
    // memory under one lock.
    return memory([&](SchedulerState& st) { return body({st, st}); });
  };
}

QuietHooks quiet_hooks(CoreState& core) {
  QuietHooks hooks;
  hooks.lock = [memory = scheduler_memory(core)](const std::function<Status(QuietParts)>& body) -> Status {
    return memory([&](SchedulerState& st) {
      // The pending and welcome fields are passed one by one, in the member order of QuietParts;
      // reordering that struct means reordering this list.
      return body({st, st.pending_kinds, st.pending_since, st.welcome_until, st.wrapped_until});
    });
  };
  hooks.stop_voice_clip = [&core] { silence_voice_clip(core); };
  return hooks;
}

DayLock day_lock(CoreState& core) {
  return [memory = scheduler_memory(core)](const std::function<Status(DayParts)>& body) -> Status {
    return memory([&](SchedulerState& st) { return body({st, st, st.after_call_due_at}); });
  };
}

PetStateGate voice_gate(CoreState& core) {
  return [&core](const std::function<Result<bool>(const VoiceGateView&)>& body) -> Result<bool> {
    // Locks by hand because the body answers with Result<bool>, while the bodies of the other
    // locks answer with Status.
    auto held = core.scheduler.state.lock();
    if (!held) return fail(held.error());
    const PetState& pet = (*held)->pet_snapshot;
    return body(VoiceGateView{pet.meeting, pet.dnd, pet.away, pet.focus.has_value()});
  };
}

UpdateWiring update_wiring(CoreState& core) {
  // The update memory has a lock of its own, apart from the scheduler's state lock. The feed is
  // looked up at each call, not when the wiring is built.
  return {lock_part<UpdateMemory>(core.scheduler.update_state), [&core] { return update_feed_of(core); }};
}

}  // namespace nilora
