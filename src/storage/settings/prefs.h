#pragma once
// The settings record: the program's whole run-time configuration, 28 keys.
// It has two JSON forms: the text form the commands answer (keys in record
// order) and the map form the store works on (object members in byte order at
// every level).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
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

struct Prefs {
  ShortcutMap navigation_shortcuts;  // default_navigation_shortcuts()
  std::string language = "en";
  bool onboarded = false;
  uint32_t robot_size = 96;
  std::string shortcut = "Ctrl+Shift+Space";
  bool autostart = true;
  uint32_t snooze_minutes = 10;
  std::string default_time = "09:00";
  bool reduced_motion = false;
  std::string screen_theme = "mint";
  std::string appearance = "system";
  bool roam = true;
  bool show_only_when_needed = false;
  bool voice_enabled = true;
  uint32_t voice_volume = 65;
  VoiceMoments voice_moments;
  bool action_sounds = true;
  std::optional<std::pair<int32_t, int32_t>> pet_position;  // x, bottom y
  std::string active_from = "08:00";
  std::string active_until = "21:00";
  bool morning_summary = true;
  bool after_calls = true;
  bool work_hours = false;
  std::string work_from = "09:00";
  std::string work_until = "18:00";
  std::vector<uint8_t> work_days{1, 2, 3, 4, 5};
  bool update_check = true;
  std::string update_checked;

  bool operator==(const Prefs&) const = default;
};

ShortcutMap default_navigation_shortcuts();
Prefs default_settings();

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

}  // namespace nilora
