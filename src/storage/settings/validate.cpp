/*
 * Checks a settings record rule by rule and turns its shortcut texts into parsed bindings. The
 * binding list grows one entry at a time, each new combination being compared with those already
 * in it. The first failure ends the check with its sentence, so no partial list is returned.
 */
#include "storage/settings/validate.h"

#include <algorithm>
#include <array>

#include "clock/clock.h"
#include "lib/text.h"

namespace nilora {
namespace {

constexpr std::array<std::string_view, 7> kActions{"quickAdd", "today", "tasks", "projects",
                                                   "notes",    "sticky", "general"};

Status invalid(const char* sentence) { return fail(AppError::invalid(sentence)); }

// One entry of the shortcut list; an empty text is no entry.
Status add_binding(std::vector<ShortcutBinding>& list, const std::string& action, const std::string& text) {
  // Checked before the empty text, so an unknown action fails even when it has no shortcut.
  if (std::find(kActions.begin(), kActions.end(), action) == kActions.end())
    return invalid("unknown shortcut action");
  if (text.empty()) return {};
  auto combination = parse_key_combination(text);
  if (!combination) return invalid("shortcut is not valid");
  if (combination->modifier_count() >= 3) return invalid("use at most three keys for a shortcut");
  const uint8_t m = combination->modifiers;
  // Ctrl or Alt is required and Super is refused: Ctrl with a key passes, Ctrl and Super with a
  // key does not.
  if ((m & (kModCtrl | kModAlt)) == 0 || (m & kModSuper) != 0) return invalid("shortcut is not valid");
  for (const auto& earlier : list)
    if (earlier.combination == *combination) return invalid("that shortcut is already assigned to another action");
  list.push_back({action, std::move(*combination)});
  return {};
}

}  // namespace

Result<std::vector<ShortcutBinding>> validate_shortcuts(const Prefs& prefs) {
  std::vector<ShortcutBinding> list;
  if (auto s = add_binding(list, "quickAdd", prefs.shortcut); !s) return fail(s.error());
  for (const auto& [action, text] : prefs.navigation_shortcuts)
    if (auto s = add_binding(list, action, text); !s) return fail(s.error());
  return list;
}

Status validate_settings(const Prefs& p) {
  for (SettingRule rule : settings_rules())
    if (auto s = rule(p); !s) return s;
  return {};
}

std::optional<std::pair<uint32_t, uint32_t>> is_valid_hhmm(std::string_view text) {
  // A fixed date in front lets the date-time parser check the clock time: "07:30" gives {7, 30}.
  auto t = parse_local_datetime("2000-01-01T" + std::string(text));
  if (!t) return std::nullopt;
  return std::pair<uint32_t, uint32_t>{static_cast<uint32_t>(t->hour), static_cast<uint32_t>(t->minute)};
}

}  // namespace nilora
