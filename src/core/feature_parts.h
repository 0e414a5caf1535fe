#pragma once
// What each feature's commands need of the scheduler, bound in one place: its
// parts of the scheduler's memory under the one state lock, and the few
// actions (a preview, a voice stop) that reach past the feature.

#include "breaks/commands.h"
#include "day/day.h"
#include "focus/commands.h"
#include "quiet/quiet.h"
#include "scheduler/core_state.h"
#include "voice/voice.h"

namespace nilora {

BreaksHooks breaks_hooks(CoreState& core);
FocusLock focus_lock(CoreState& core);
// Quiet mode's lock and voice stop, for the commands and the tray.
QuietHooks quiet_hooks(CoreState& core);
DayLock day_lock(CoreState& core);
// The pet state the scheduler last computed, for the voice and sound gates.
PetStateGate voice_gate(CoreState& core);

}  // namespace nilora
