#pragma once
// Whether the system starts the program at sign-in, kept in step with the
// settings: on while the first-run questions are answered (`onboarded`) and
// the user wants it (`autostart`), off otherwise. Before the questions are
// answered the default `autostart` true must not start anything: the user has
// not been asked yet.
//
// The entry is only changed under `prefs_lock` or before any command runs
// (start-up), so two changes never race each other.

#include "lib/error.h"
#include "storage/app_state.h"
#include "storage/settings/prefs.h"

namespace nilora {

bool wants_start_at_sign_in(const Prefs& prefs);

// Whether a settings patch names a key that the sign-in start follows.
bool names_sign_in_setting(const nlohmann::json& patch);

// Tells the platform's sign-in facility what the record wants. A failure is
// printed ("start at sign-in: <error>") and answered; without a facility
// nothing happens.
Status follow_sign_in_setting(AppState& app, const Prefs& prefs);

// At start-up, from the stored record: the entry is written again when on,
// so that it names this program as it is now. A failure, or settings that
// cannot be read, is printed and start-up goes on.
void follow_stored_sign_in_setting(AppState& app);

}  // namespace nilora
