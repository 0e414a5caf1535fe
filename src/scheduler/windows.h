#pragma once
// What a pass does once its locks are released: the pet events, the voice
// stop, hiding the pet and sticky-note windows while a full-screen program
// runs, and the sound upkeep.

#include "scheduler/core_state.h"
#include "scheduler/pet_messages.h"

namespace nilora {

inline constexpr std::string_view kPetWindow = "pet";
inline constexpr std::string_view kPetMessageEvent = "pet://message";
inline constexpr std::string_view kPetStateEvent = "pet://state";

// Sends "pet://message" to the pet window alone. A reminders message first
// asks for the pet window to be shown (without focus), even when the user
// keeps it hidden otherwise. Failures are dropped.
void emit_pet_message(CoreState& app, const PetMessage& message);
// Reminders, check-ins and focus ends change what the activity pages show;
// greetings, milestones, day-end questions and updates do not.
bool message_counts_as_activity(const PetMessage& message);

// Sends "pet://state" to the pet window alone; false when the send failed.
bool emit_pet_state(CoreState& app, const PetState& state);

// Drops the robot's voice clip, leaving interface sounds playing.
void silence_voice_clip(CoreState& app);

// While `busy`, hides visible sticky notes once; afterwards shows them again
// unless the user already brought one back.
void hide_stickies_for_full_screen(CoreState& app, bool busy);
// While `busy`, hides a visible pet window once; afterwards shows it again
// unless it should stay hidden. Answers whether the pet counts as hidden for
// full screen in this pass. A window something else hid is left alone.
bool hide_pet_for_full_screen(CoreState& app, bool busy);

// Releases the sound buffers once nothing is playing any more.
void sound_housekeeping(CoreState& app);

}  // namespace nilora
