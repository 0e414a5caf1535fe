#pragma once
// How the native side follows the settings: its own visible texts in the
// user's language, the pet window's visibility rule and the global shortcuts.

#include <string>
#include <string_view>
#include <vector>

#include "lib/error.h"
#include "storage/app_state.h"
#include "platform/key_combination.h"
#include "storage/settings/prefs.h"

namespace nilora {

// The stored `language`; "en" when the settings cannot be read.
std::string current_language(AppState& app);

// The Hinglish text when the stored language is exactly "hinglish", else the
// English one. For window titles made by the native side.
std::string pick_language_text(AppState& app, std::string_view english, std::string_view hinglish);

// The stored `showOnlyWhenNeeded`; false when the settings cannot be read.
bool show_only_when_needed(AppState& app);

// Registers every binding of the record, in binding order. A binding the
// system refuses is printed ("<action> shortcut unavailable: <error>") and the
// others are still registered; a record whose bindings are not valid
// registers nothing.
void register_shortcuts(AppState& app, const Prefs& prefs);

// register_shortcuts with the stored record, or with the defaults when the
// settings cannot be read. The start of the background work calls it once.
void register_stored_shortcuts(AppState& app);

// Whether two action-to-shortcut maps hold the same texts for the same actions.
bool same_shortcut_map(const ShortcutMap& a, const ShortcutMap& b);

// Registers the combinations of `next` that are neither held already nor
// unchanged bindings of `old`, and answers them in registration order. A
// refusal unregisters those registered so far and answers
// "that shortcut can't be used".
Result<std::vector<KeyCombination>> reregister_shortcuts(AppState& app, const Prefs& old, const Prefs& next);

}  // namespace nilora
