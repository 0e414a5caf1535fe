#include "storage/settings/prefs.h"

#include <algorithm>
#include <limits>

namespace nilora {
namespace {

using nlohmann::json;

std::string kind_of(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "the number " + v.dump();
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "an unreadable value";
  }
}

AppError mismatch(std::string_view key, const json& found, std::string_view expected) {
  return AppError::json(std::string(key) + ": found " + kind_of(found) + ", expected " + std::string(expected));
}

// An integer within [lo, hi]; fractions and exponents are floats in the JSON
// reader and are refused with everything else.
std::optional<int64_t> integer_in(const json& v, int64_t lo, int64_t hi) {
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(hi)) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) {
    const int64_t i = v.get<int64_t>();
    if (i < lo || i > hi) return std::nullopt;
    return i;
  }
  return std::nullopt;
}

Status read_text(const json& v, std::string_view key, std::string& out) {
  if (!v.is_string()) return fail(mismatch(key, v, "a string"));
  out = v.get<std::string>();
  return {};
}

Status read_switch(const json& v, std::string_view key, bool& out) {
  if (!v.is_boolean()) return fail(mismatch(key, v, "true or false"));
  out = v.get<bool>();
  return {};
}

Status read_u32(const json& v, std::string_view key, uint32_t& out) {
  auto n = integer_in(v, 0, std::numeric_limits<uint32_t>::max());
  if (!n) return fail(mismatch(key, v, "an integer from 0 to 4294967295"));
  out = static_cast<uint32_t>(*n);
  return {};
}

Status read_work_days(const json& v, std::vector<uint8_t>& out) {
  if (!v.is_array()) return fail(mismatch("workDays", v, "an array of integers from 0 to 255"));
  std::vector<uint8_t> days;
  for (const auto& d : v) {
    auto n = integer_in(d, 0, 255);
    if (!n) return fail(mismatch("workDays", d, "an integer from 0 to 255"));
    days.push_back(static_cast<uint8_t>(*n));
  }
  out = std::move(days);
  return {};
}

Status read_pet_position(const json& v, std::optional<std::pair<int32_t, int32_t>>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  if (!v.is_array()) return fail(mismatch("petPosition", v, "null or an array of two integers"));
  if (v.size() != 2)
    return fail(AppError::json("petPosition: found an array of " + std::to_string(v.size()) +
                               " values, expected an array of 2"));
  constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  auto x = integer_in(v[0], lo, hi);
  if (!x) return fail(mismatch("petPosition", v[0], "a 32-bit integer"));
  auto y = integer_in(v[1], lo, hi);
  if (!y) return fail(mismatch("petPosition", v[1], "a 32-bit integer"));
  out = std::pair<int32_t, int32_t>{static_cast<int32_t>(*x), static_cast<int32_t>(*y)};
  return {};
}

Status read_shortcut_map(const json& v, ShortcutMap& out) {
  if (!v.is_object()) return fail(mismatch("navigationShortcuts", v, "an object of strings"));
  ShortcutMap map;
  for (const auto& [action, text] : v.items()) {
    if (!text.is_string()) return fail(mismatch("navigationShortcuts", text, "a string"));
    map.emplace(action, text.get<std::string>());
  }
  out = std::move(map);
  return {};
}

Status read_voice_moments(const json& v, VoiceMoments& out) {
  if (!v.is_object()) return fail(mismatch("voiceMoments", v, "an object of switches"));
  VoiceMoments m;
  struct Member {
    const char* name;
    bool VoiceMoments::*field;
  };
  static constexpr Member members[] = {
      {"reminders", &VoiceMoments::reminders}, {"breaks", &VoiceMoments::breaks},
      {"questions", &VoiceMoments::questions}, {"news", &VoiceMoments::news},
      {"touch", &VoiceMoments::touch},         {"drops", &VoiceMoments::drops},
  };
  for (const auto& member : members) {
    auto it = v.find(member.name);
    if (it == v.end()) continue;
    if (!it->is_boolean()) return fail(mismatch("voiceMoments", *it, "true or false"));
    m.*member.field = it->get<bool>();
  }
  out = m;
  return {};
}

template <class J>
J voice_moments_json(const VoiceMoments& m) {
  J o = J::object();
  o["reminders"] = m.reminders;
  o["breaks"] = m.breaks;
  o["questions"] = m.questions;
  o["news"] = m.news;
  o["touch"] = m.touch;
  o["drops"] = m.drops;
  return o;
}

// Fills any JSON object type in record order; for the map form the object
// itself sorts the members.
template <class J>
J record_json(const Prefs& p) {
  J o = J::object();
  J nav = J::object();
  for (const auto& [action, text] : p.navigation_shortcuts) nav[action] = text;
  o["navigationShortcuts"] = std::move(nav);
  o["language"] = p.language;
  o["onboarded"] = p.onboarded;
  o["robotSize"] = p.robot_size;
  o["shortcut"] = p.shortcut;
  o["autostart"] = p.autostart;
  o["snoozeMinutes"] = p.snooze_minutes;
  o["defaultTime"] = p.default_time;
  o["reducedMotion"] = p.reduced_motion;
  o["screenTheme"] = p.screen_theme;
  o["appearance"] = p.appearance;
  o["roam"] = p.roam;
  o["showOnlyWhenNeeded"] = p.show_only_when_needed;
  o["voiceEnabled"] = p.voice_enabled;
  o["voiceVolume"] = p.voice_volume;
  o["voiceMoments"] = voice_moments_json<J>(p.voice_moments);
  o["actionSounds"] = p.action_sounds;
  if (p.pet_position)
    o["petPosition"] = J::array({p.pet_position->first, p.pet_position->second});
  else
    o["petPosition"] = nullptr;
  o["activeFrom"] = p.active_from;
  o["activeUntil"] = p.active_until;
  o["morningSummary"] = p.morning_summary;
  o["afterCalls"] = p.after_calls;
  o["workHours"] = p.work_hours;
  o["workFrom"] = p.work_from;
  o["workUntil"] = p.work_until;
  J days = J::array();
  for (uint8_t d : p.work_days) days.push_back(static_cast<unsigned>(d));
  o["workDays"] = std::move(days);
  o["updateCheck"] = p.update_check;
  o["updateChecked"] = p.update_checked;
  return o;
}

}  // namespace

ShortcutMap default_navigation_shortcuts() {
  return {
      {"today", "Ctrl+Alt+D"}, {"tasks", "Ctrl+Alt+T"},  {"projects", "Ctrl+Alt+P"},
      {"notes", "Ctrl+Alt+N"}, {"sticky", "Ctrl+Alt+K"}, {"general", "Ctrl+Alt+S"},
  };
}

Prefs default_settings() {
  Prefs p;
  p.navigation_shortcuts = default_navigation_shortcuts();
  return p;
}

const std::vector<std::string>& settings_keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    const auto record = record_json<nlohmann::ordered_json>(Prefs{});
    for (const auto& [key, value] : record.items()) k.push_back(key);
    return k;
  }();
  return keys;
}

bool is_settings_key(std::string_view key) {
  const auto& keys = settings_keys();
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

nlohmann::json settings_to_json(const Prefs& prefs) { return record_json<nlohmann::json>(prefs); }

nlohmann::ordered_json prefs_to_text_json(const Prefs& prefs) { return record_json<nlohmann::ordered_json>(prefs); }

Result<Prefs> settings_from_map(const json& map) {
  if (!map.is_object()) return fail(AppError::json("settings: found " + kind_of(map) + ", expected an object"));
  Prefs p = default_settings();
  for (const auto& [key, v] : map.items()) {
    Status s;
    if (key == "navigationShortcuts") s = read_shortcut_map(v, p.navigation_shortcuts);
    else if (key == "language") s = read_text(v, key, p.language);
    else if (key == "onboarded") s = read_switch(v, key, p.onboarded);
    else if (key == "robotSize") s = read_u32(v, key, p.robot_size);
    else if (key == "shortcut") s = read_text(v, key, p.shortcut);
    else if (key == "autostart") s = read_switch(v, key, p.autostart);
    else if (key == "snoozeMinutes") s = read_u32(v, key, p.snooze_minutes);
    else if (key == "defaultTime") s = read_text(v, key, p.default_time);
    else if (key == "reducedMotion") s = read_switch(v, key, p.reduced_motion);
    else if (key == "screenTheme") s = read_text(v, key, p.screen_theme);
    else if (key == "appearance") s = read_text(v, key, p.appearance);
    else if (key == "roam") s = read_switch(v, key, p.roam);
    else if (key == "showOnlyWhenNeeded") s = read_switch(v, key, p.show_only_when_needed);
    else if (key == "voiceEnabled") s = read_switch(v, key, p.voice_enabled);
    else if (key == "voiceVolume") s = read_u32(v, key, p.voice_volume);
    else if (key == "voiceMoments") s = read_voice_moments(v, p.voice_moments);
    else if (key == "actionSounds") s = read_switch(v, key, p.action_sounds);
    else if (key == "petPosition") s = read_pet_position(v, p.pet_position);
    else if (key == "activeFrom") s = read_text(v, key, p.active_from);
    else if (key == "activeUntil") s = read_text(v, key, p.active_until);
    else if (key == "morningSummary") s = read_switch(v, key, p.morning_summary);
    else if (key == "afterCalls") s = read_switch(v, key, p.after_calls);
    else if (key == "workHours") s = read_switch(v, key, p.work_hours);
    else if (key == "workFrom") s = read_text(v, key, p.work_from);
    else if (key == "workUntil") s = read_text(v, key, p.work_until);
    else if (key == "workDays") s = read_work_days(v, p.work_days);
    else if (key == "updateCheck") s = read_switch(v, key, p.update_check);
    else if (key == "updateChecked") s = read_text(v, key, p.update_checked);
    if (!s) return fail(s.error());
  }
  return p;
}

}  // namespace nilora
