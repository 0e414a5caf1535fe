#pragma once
// The rules a settings record must meet before it is saved, and the list of
// global-shortcut bindings derived from it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/error.h"
#include "platform/key_combination.h"
#include "storage/settings/prefs.h"

namespace nilora {

struct ShortcutBinding {
  std::string action;  // "quickAdd" or a navigation action
  KeyCombination combination;
  bool operator==(const ShortcutBinding&) const = default;
};

// quickAdd first, then the navigation actions in byte order of their names;
// empty texts give no entry; no two entries share a combination.
Result<std::vector<ShortcutBinding>> validate_shortcuts(const Prefs& prefs);

// Checks the rules of the key table (prefs.h) in their fixed order; the first
// broken rule's sentence wins.
Status validate_settings(const Prefs& prefs);

// A clock time "HH:MM" (00:00 to 23:59, exactly five bytes): hour and minute.
std::optional<std::pair<uint32_t, uint32_t>> is_valid_hhmm(std::string_view text);

}  // namespace nilora
