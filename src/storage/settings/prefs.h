#pragma once
// The settings record: the program's whole run-time configuration, 28 keys.
// It has two JSON forms: the text form the commands answer (keys in record
// order) and the map form the store works on (object members in byte order at
// every level).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/error.h"

namespace nilora {

struct VoiceMoments {
  bool reminders = true;
  bool breaks = true;
  bool questions = true;
  bool news = true;
  bool touch = true;
  bool drops = true;
  bool operator==(const VoiceMoments&) const = default;
};

// Action name to key-combination text, walked in byte order of the names; an
// empty text means the action has no shortcut.
using ShortcutMap = std::map<std::string, std::string>;

// Field order is the record order. A record made by hand holds empty values;
// default_settings() gives the defaults, which the key table (prefs.cpp) holds
// next to each key's name, JSON form and rule.
struct Prefs {
  ShortcutMap navigation_shortcuts;
  std::string language;
  bool onboarded{};
  uint32_t robot_size{};
  std::string shortcut;
  bool autostart{};
  uint32_t snooze_minutes{};
  std::string default_time;
  bool reduced_motion{};
  std::string screen_theme;
  std::string appearance;
  bool roam{};
  bool show_only_when_needed{};
  bool voice_enabled{};
  uint32_t voice_volume{};
  VoiceMoments voice_moments;
  bool action_sounds{};
  std::optional<std::pair<int32_t, int32_t>> pet_position;  // x, bottom y
  std::string active_from;
  std::string active_until;
  bool morning_summary{};
  bool after_calls{};
  bool work_hours{};
  std::string work_from;
  std::string work_until;
  std::vector<uint8_t> work_days;
  bool update_check{};
  std::string update_checked;

  bool operator==(const Prefs&) const = default;
};

ShortcutMap default_navigation_shortcuts();
// Built once from the key table; every settings load starts from it.
const Prefs& default_settings();

// The 28 keys in record order.
const std::vector<std::string>& settings_keys();
bool is_settings_key(std::string_view key);

// Map form: every key, object members in byte order of their names.
nlohmann::json settings_to_json(const Prefs& prefs);
// Text form: the 28 keys in record order (what the commands answer).
nlohmann::ordered_json prefs_to_text_json(const Prefs& prefs);

// Builds a record from a map: unknown keys skipped, missing keys defaulted.
// A value of the wrong type or width answers AppError::json with a short
// description naming the key, what was found and what was expected.
Result<Prefs> settings_from_map(const nlohmann::json& map);

// The rules of the keys in the order validate_settings (validate.h) checks
// them; each answers the sentence of the rule it finds broken.
using SettingRule = Status (*)(const Prefs&);
const std::vector<SettingRule>& settings_rules();

// The key table as the harness prints it: per key in record order
// {"key": name, "type": JSON type, "default": value in text form}. The pages'
// list of keys is checked against it.
nlohmann::ordered_json settings_key_table();

// The key name of a field, and a one-key patch setting it, so that code which
// writes a single setting never spells the key itself.
template <class T>
std::string setting_name(T Prefs::*field);
template <class T>
nlohmann::json setting_patch(T Prefs::*field, const std::type_identity_t<T>& value);

}  // namespace nilora
