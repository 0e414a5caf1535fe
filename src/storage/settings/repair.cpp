#include "storage/settings/repair.h"

#include <algorithm>
#include <optional>

#include "platform/key_combination.h"
#include "storage/settings/validate.h"

namespace nilora {
namespace {

// A taken combination; a text that did not parse takes nothing but still
// holds its place.
using Taken = std::vector<std::optional<KeyCombination>>;

bool is_taken(const Taken& taken, const std::optional<KeyCombination>& c) {
  if (!c) return false;
  return std::any_of(taken.begin(), taken.end(), [&](const auto& t) { return t && *t == *c; });
}

bool too_many_modifiers(const std::optional<KeyCombination>& c) { return c && c->modifier_count() >= 3; }

// Older versions had no navigation map and let quick-add share a combination
// with a navigation default; the navigation action gives way.
void migrate_quick_add(nlohmann::json& map) {
  const auto& shortcut = map[setting_name(&Prefs::shortcut)];
  if (!shortcut.is_string()) return;
  auto quick = parse_key_combination(shortcut.get_ref<const std::string&>());
  if (!quick) return;
  auto& nav = map[setting_name(&Prefs::navigation_shortcuts)];
  if (!nav.is_object()) return;
  for (auto& [action, text] : nav.items()) {
    if (!text.is_string()) continue;
    auto c = parse_key_combination(text.get_ref<const std::string&>());
    if (c && *c == *quick) text = "";
  }
}

}  // namespace

Prefs repair_shortcuts(Prefs p) {
  const Prefs& defaults = default_settings();
  if (too_many_modifiers(parse_key_combination(p.shortcut))) p.shortcut = defaults.shortcut;

  Taken taken{parse_key_combination(p.shortcut)};
  for (const auto& [action, text] : p.navigation_shortcuts) {
    if (text.empty()) continue;
    auto c = parse_key_combination(text);
    if (!too_many_modifiers(c)) taken.push_back(std::move(c));
  }

  const ShortcutMap& default_map = defaults.navigation_shortcuts;
  for (auto& [action, text] : p.navigation_shortcuts) {
    if (too_many_modifiers(parse_key_combination(text))) {
      auto d = default_map.find(action);
      text = d == default_map.end() ? std::string() : d->second;
      if (is_taken(taken, parse_key_combination(text))) text.clear();
    }
    if (!text.empty()) taken.push_back(parse_key_combination(text));
  }

  // Sticky notes got their shortcut after the others.
  if (!p.navigation_shortcuts.contains("sticky")) {
    const std::string& sticky = default_map.at("sticky");
    p.navigation_shortcuts["sticky"] = is_taken(taken, parse_key_combination(sticky)) ? std::string() : sticky;
  }
  return p;
}

Prefs settings_from_stored(const std::vector<StoredSetting>& rows) {
  nlohmann::json map = settings_to_json(default_settings());
  const std::string navigation_key = setting_name(&Prefs::navigation_shortcuts);
  bool navigation_stored = false;
  for (const auto& row : rows) {
    if (row.key == navigation_key) navigation_stored = true;
    if (!map.contains(row.key)) continue;
    auto value = nlohmann::json::parse(row.value, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) continue;
    map[row.key] = std::move(value);
  }
  if (!navigation_stored) migrate_quick_add(map);

  auto built = settings_from_map(map);
  if (!built) return default_settings();
  Prefs repaired = repair_shortcuts(std::move(*built));
  if (!validate_settings(repaired)) return default_settings();
  return repaired;
}

Result<Prefs> apply_patch(const Prefs& current, const nlohmann::json& patch) {
  if (!patch.is_object()) return fail(AppError::json("patch: expected an object"));
  nlohmann::json map = settings_to_json(current);
  // The patch's members come in byte order of their keys, so the first
  // unknown key is found before any value is looked at.
  for (const auto& [key, value] : patch.items()) {
    if (!map.contains(key)) return fail(AppError::invalid("unknown setting"));
    map[key] = value;
  }
  auto built = settings_from_map(map);
  if (!built) return fail(built.error());
  if (auto valid = validate_settings(*built); !valid) return fail(valid.error());
  return std::move(*built);
}

}  // namespace nilora
