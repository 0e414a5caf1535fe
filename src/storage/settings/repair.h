#pragma once
// Turning stored settings rows into a record, and a patch into a new record,
// without touching the database. The store runs these under the connection
// lock; they are pure so the rules can be checked case by case.

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/error.h"
#include "storage/settings/prefs.h"

namespace nilora {

// One live row of `preferences`: the key and its stored JSON text.
struct StoredSetting {
  std::string key;
  std::string value;
};

// The record the stored rows describe. Rows with unknown keys or unreadable
// JSON are skipped; shortcuts that older versions stored are repaired; a
// stored value of the wrong type, or a record that still breaks a rule, gives
// the default record as a whole. Never fails.
Prefs settings_from_stored(const std::vector<StoredSetting>& rows);

// The shortcut repairs of a freshly built record: a quick-add or navigation
// shortcut of three modifiers or more is reset, a missing `sticky` is added,
// and a reset never takes a combination that is already used.
Prefs repair_shortcuts(Prefs prefs);

// `current` with the patch applied: unknown keys answer "unknown setting"
// before anything else, a value of the wrong type a data error, and the
// result must pass every rule.
Result<Prefs> apply_patch(const Prefs& current, const nlohmann::json& patch);

}  // namespace nilora
