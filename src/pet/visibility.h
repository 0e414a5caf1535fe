#pragma once
// Showing and hiding the pet window. Both are handed to the GUI thread and
// return at once; a show never takes the keyboard focus from the user's work.

#include "storage/app_state.h"

namespace nilora {

// Shows the pet window unless it is visible already (no flicker, no focus
// change).
void show_pet_on_main_thread(AppState& app);
// Hides the pet window and stops the voice clip; an interface sound that is
// still playing goes on.
void hide_pet_on_main_thread(AppState& app);
// The program was started a second time: its arguments do not matter; the
// pet is shown unless it should only show when needed.
void on_second_instance(AppState& app);

}  // namespace nilora
