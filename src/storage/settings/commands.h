#pragma once
// The settings commands prefs_get and prefs_set.

#include <nlohmann/json.hpp>

#include "lib/error.h"
#include "lib/lock.h"
#include "storage/app_state.h"
#include "storage/settings/prefs.h"

namespace nilora {

class CommandTable;

// The process-wide lock that serialises settings changes; taken before the
// connection lock and never while it is held.
Guarded<>& prefs_lock();

Result<Prefs> prefs_get(AppState& app);

// Applies the patch and makes the running program follow it: shortcuts are
// registered before the write and released after it, the native texts switch
// language, the pet window follows `showOnlyWhenNeeded`, sounds stop as the
// voice settings ask, and "prefs" is announced. A patch naming `onboarded` or
// `autostart` sets the sign-in start before the write (a refusal is answered)
// and puts it back when the write fails. A failure changes nothing and
// announces nothing.
Result<Prefs> prefs_set(AppState& app, const nlohmann::json& patch);

// prefs_get, prefs_set
void register_settings_commands(CommandTable& table);

}  // namespace nilora
