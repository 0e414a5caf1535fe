/*
 * Derives the default record, both JSON forms, the parsing and the ordered list of rules from one
 * table of settings keys. for_each_key hands each entry to a generic lambda, and the entry's field
 * type picks the matching read_value overload or write_value branch at compile time. Parsing
 * starts from a copy of the defaults and overwrites the fields that are named; it checks types and
 * widths only, while settings_rules hands out the value rules to be run separately. The table and
 * the lists built from it are function statics, made on first use and constant afterwards.
 */
#include "storage/settings/prefs.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "lib/text.h"
#include "storage/settings/validate.h"

namespace nilora {
namespace {

using nlohmann::json;

// Strings, arrays and objects are described by type alone, so their contents stay out of the error
// text. A number is printed, because its type would not show whether its size or a fraction was
// the trouble.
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

// For `robotSize` given as text this makes "robotSize: found a string, expected an integer from 0
// to 4294967295".
AppError mismatch(std::string_view key, const json& found, std::string_view expected) {
  return AppError::json(std::string(key) + ": found " + kind_of(found) + ", expected " + std::string(expected));
}

// An integer within [lo, hi]; fractions and exponents are floats in the JSON
// reader and are refused with everything else.
std::optional<int64_t> integer_in(const json& v, int64_t lo, int64_t hi) {
  // This branch must come first: is_number_integer is true for unsigned numbers too, and one above
  // the int64_t range would not survive the signed conversion. The lower bound is not tested here,
  // which holds because the callers pass bounds of zero or below.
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

using PetPosition = std::optional<std::pair<int32_t, int32_t>>;

// The moments of `voiceMoments` in their text-form order.
struct Moment {
  const char* name;
  // A pointer to the member lets reading and writing share one list, so a new moment needs a field
  // in VoiceMoments and a row in kMoments.
  bool VoiceMoments::*field;
};
constexpr Moment kMoments[] = {
    {"reminders", &VoiceMoments::reminders}, {"breaks", &VoiceMoments::breaks}, {"questions", &VoiceMoments::questions},
    {"news", &VoiceMoments::news},           {"touch", &VoiceMoments::touch},   {"drops", &VoiceMoments::drops},
};

// Reading one key's JSON value, by the field's type. A value of the wrong
// type or width answers the reader's description of the mismatch.

Status read_value(const json& v, std::string_view key, std::string& out) {
  if (!v.is_string()) return fail(mismatch(key, v, "a string"));
  out = v.get<std::string>();
  return {};
}

Status read_value(const json& v, std::string_view key, bool& out) {
  if (!v.is_boolean()) return fail(mismatch(key, v, "true or false"));
  out = v.get<bool>();
  return {};
}

Status read_value(const json& v, std::string_view key, uint32_t& out) {
  auto n = integer_in(v, 0, std::numeric_limits<uint32_t>::max());
  if (!n) return fail(mismatch(key, v, "an integer from 0 to 4294967295"));
  out = static_cast<uint32_t>(*n);
  return {};
}

Status read_value(const json& v, std::string_view key, std::vector<uint8_t>& out) {
  if (!v.is_array()) return fail(mismatch(key, v, "an array of integers from 0 to 255"));
  // Collected in a local list so that a bad element leaves `out` as it was. With [1, 300] the
  // error describes 300, not the array.
  std::vector<uint8_t> days;
  for (const auto& d : v) {
    auto n = integer_in(d, 0, 255);
    if (!n) return fail(mismatch(key, d, "an integer from 0 to 255"));
    days.push_back(static_cast<uint8_t>(*n));
  }
  out = std::move(days);
  return {};
}

Status read_value(const json& v, std::string_view key, PetPosition& out) {
  // Null is a value of its own here, meaning no position; it clears whatever `out` held.
  if (v.is_null()) {
    out.reset();
    return {};
  }
  if (!v.is_array()) return fail(mismatch(key, v, "null or an array of two integers"));
  if (v.size() != 2)
    return fail(AppError::json(std::string(key) + ": found an array of " + std::to_string(v.size()) +
                               " values, expected an array of 2"));
  constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  auto x = integer_in(v[0], lo, hi);
  if (!x) return fail(mismatch(key, v[0], "a 32-bit integer"));
  auto y = integer_in(v[1], lo, hi);
  if (!y) return fail(mismatch(key, v[1], "a 32-bit integer"));
  out = std::pair<int32_t, int32_t>{static_cast<int32_t>(*x), static_cast<int32_t>(*y)};
  return {};
}

// The object replaces the whole map: an action it leaves out has no entry.
Status read_value(const json& v, std::string_view key, ShortcutMap& out) {
  if (!v.is_object()) return fail(mismatch(key, v, "an object of strings"));
  ShortcutMap map;
  for (const auto& [action, text] : v.items()) {
    if (!text.is_string()) return fail(mismatch(key, text, "a string"));
    // The texts are taken as they are, empty ones included. Whether they form usable combinations
    // is decided later by the key's rule, through validate_shortcuts.
    map.emplace(action, text.get<std::string>());
  }
  out = std::move(map);
  return {};
}

// A moment left out stays on; names that are no moment are skipped.
Status read_value(const json& v, std::string_view key, VoiceMoments& out) {
  if (!v.is_object()) return fail(mismatch(key, v, "an object of switches"));
  // Starts from a fresh VoiceMoments rather than from `out`, so {"news": false} switches news off
  // and the other five on, even if some of them were off before.
  VoiceMoments m;
  for (const auto& moment : kMoments) {
    auto it = v.find(moment.name);
    if (it == v.end()) continue;
    if (!it->is_boolean()) return fail(mismatch(key, *it, "true or false"));
    m.*moment.field = it->get<bool>();
  }
  out = m;
  return {};
}

// Writing one key's value into either JSON object type; for the map form the
// object itself sorts the members.
template <class J, class T>
J write_value(const T& v) {
  // `if constexpr` drops the branches that do not fit T, so each one has to compile only for its
  // own type.
  if constexpr (std::is_same_v<T, ShortcutMap>) {
    J o = J::object();
    for (const auto& [action, text] : v) o[action] = text;
    return o;
  } else if constexpr (std::is_same_v<T, VoiceMoments>) {
    J o = J::object();
    for (const auto& moment : kMoments) o[moment.name] = v.*moment.field;
    return o;
  } else if constexpr (std::is_same_v<T, PetPosition>) {
    return v ? J::array({v->first, v->second}) : J(nullptr);
  } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
    J days = J::array();
    for (uint8_t d : v) days.push_back(static_cast<unsigned>(d));
    return days;
  } else {
    // Booleans, uint32_t numbers and strings convert directly.
    return J(v);
  }
}

// The JSON type of a key as the pages see it.
template <class T>
constexpr const char* json_type() {
  // Goes by the field's type and not its value: petPosition is listed as "array or null" although
  // its default is null.
  if constexpr (std::is_same_v<T, bool>) return "boolean";
  else if constexpr (std::is_same_v<T, uint32_t>) return "number";
  else if constexpr (std::is_same_v<T, std::string>) return "string";
  else if constexpr (std::is_same_v<T, PetPosition>) return "array or null";
  else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) return "array";
  else return "object";
}

// Turns a condition into a Status; the sentence becomes the error message when the condition is
// false.
Status require(bool holds, const char* sentence) {
  if (holds) return {};
  return fail(AppError::invalid(sentence));
}

bool is_one_of(const std::string& v, std::initializer_list<std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), v) != allowed.end();
}

// Compares the parsed times, and a text that does not parse fails the test. The order is free:
// 21:00 to 08:00 passes, 09:00 to 09:00 does not.
bool two_different_times(std::string_view a, std::string_view b) {
  auto x = is_valid_hhmm(a);
  auto y = is_valid_hhmm(b);
  return x && y && *x != *y;
}

// A key's rule and its place in the order of the checks; 0 for none. A rule
// over two keys stands on the first of them.
struct Rule {
  // Orders must be unique, since settings_rules sorts by them with std::sort, which does not keep
  // equal entries in their listed order.
  int order = 0;
  // A plain function pointer, so the lambdas in the table cannot capture anything; they see only
  // the record they are given.
  SettingRule check = nullptr;
};

template <class T>
struct Key {
  std::string_view name;
  T Prefs::*field;
  T fallback;
  Rule rule;
};

// T is deduced from the field pointer alone. type_identity_t keeps the fallback out of the
// deduction, so "en" converts to std::string and 96 to uint32_t instead of conflicting with the
// field's type.
template <class T>
Key<T> key(std::string_view name, T Prefs::*field, std::type_identity_t<T> fallback, Rule rule = {}) {
  return Key<T>{name, field, std::move(fallback), rule};
}

// Every settings key once, in record order: its name, its field (and so its
// JSON type), its default and its rule. Whatever reads, writes, checks or
// lists settings walks this table. A stored value that cannot be used gives
// the default record as a whole, and the two shortcut keys are also repaired
// key by key (repair.h).
const auto& key_table() {
  // The order of the entries is the key order of the text form and of settings_keys, whereas the
  // number in a rule sets only when it is checked. Moving an entry therefore changes the output,
  // not the order of the checks.
  static const auto table = std::tuple{
      key("navigationShortcuts", &Prefs::navigation_shortcuts, default_navigation_shortcuts(),
          {1,
           [](const Prefs& p) -> Status {
             // validate_shortcuts answers the list of bindings; only its error matters to the
             // rule.
             if (auto list = validate_shortcuts(p); !list) return fail(list.error());
             return {};
           }}),
      key("language", &Prefs::language, "en",
          {2, [](const Prefs& p) { return require(is_one_of(p.language, {"en", "hinglish"}),
                                                  "language must be en or hinglish"); }}),
      key("onboarded", &Prefs::onboarded, false),
      key("robotSize", &Prefs::robot_size, 96,
          {4, [](const Prefs& p) {
             return require(p.robot_size == 96 || p.robot_size == 128 || p.robot_size == 160,
                            "robot size must be 96, 128 or 160");
           }}),
      key("shortcut", &Prefs::shortcut, "Ctrl+Shift+Space",
          {10, [](const Prefs& p) {
             // A text of nothing but whitespace counts as empty. The limit of 40 is in bytes, so
             // characters outside ASCII use up more than one.
             return require(!trim_unicode_whitespace(p.shortcut).empty() && p.shortcut.size() <= 40,
                            "shortcut is not valid");
           }}),
      key("autostart", &Prefs::autostart, true),
      key("snoozeMinutes", &Prefs::snooze_minutes, 10,
          {5, [](const Prefs& p) {
             return require(p.snooze_minutes >= 5 && p.snooze_minutes <= 120, "snooze must be 5 to 120 minutes");
           }}),
      key("defaultTime", &Prefs::default_time, "09:00",
          {6, [](const Prefs& p) {
             return require(is_valid_hhmm(p.default_time).has_value(), "default time must be HH:MM");
           }}),
      key("reducedMotion", &Prefs::reduced_motion, false),
      key("screenTheme", &Prefs::screen_theme, "mint",
          {7, [](const Prefs& p) {
             return require(is_one_of(p.screen_theme, {"mint", "sky", "peach", "lilac"}), "unknown screen theme");
           }}),
      key("appearance", &Prefs::appearance, "system",
          {8, [](const Prefs& p) {
             return require(is_one_of(p.appearance, {"system", "light", "dark"}),
                            "appearance must be system, light or dark");
           }}),
      key("roam", &Prefs::roam, true),
      key("showOnlyWhenNeeded", &Prefs::show_only_when_needed, false),
      key("voiceEnabled", &Prefs::voice_enabled, true),
      key("voiceVolume", &Prefs::voice_volume, 65,
          {3, [](const Prefs& p) { return require(p.voice_volume <= 100, "voice volume must be 0 to 100"); }}),
      key("voiceMoments", &Prefs::voice_moments, VoiceMoments{}),
      key("actionSounds", &Prefs::action_sounds, true),
      key("petPosition", &Prefs::pet_position, std::nullopt),
      key("activeFrom", &Prefs::active_from, "08:00",
          {11, [](const Prefs& p) {
             // Reads activeUntil as well, which is why that key has no rule of its own below. A
             // patch that changes either end is checked against the other end of the resulting
             // record.
             return require(two_different_times(p.active_from, p.active_until),
                            "active hours need two different times");
           }}),
      key("activeUntil", &Prefs::active_until, "21:00"),
      key("morningSummary", &Prefs::morning_summary, true),
      key("afterCalls", &Prefs::after_calls, true),
      key("workHours", &Prefs::work_hours, false),
      key("workFrom", &Prefs::work_from, "09:00",
          {12, [](const Prefs& p) {
             return require(two_different_times(p.work_from, p.work_until), "working hours need two different times");
           }}),
      key("workUntil", &Prefs::work_until, "18:00"),
      key("workDays", &Prefs::work_days, {1, 2, 3, 4, 5},
          {13, [](const Prefs& p) {
             // Works on a sorted copy, so the days may be stored in any order. {1, 1, 2} shrinks
             // to two entries and is refused for the differing size; {5, 7} keeps its size but
             // fails because the last, and so largest, day is above 6. An empty list passes.
             std::vector<uint8_t> days = p.work_days;
             std::sort(days.begin(), days.end());
             days.erase(std::unique(days.begin(), days.end()), days.end());
             return require(days.size() == p.work_days.size() && (days.empty() || days.back() <= 6),
                            "work days must be 0 to 6, each once");
           }}),
      key("updateCheck", &Prefs::update_check, true),
      key("updateChecked", &Prefs::update_checked, "",
          {9, [](const Prefs& p) { return require(p.update_checked.size() <= 10, "update day is not valid"); }}),
  };
  return table;
}

// Calls f once per entry, in table order, as the comma fold runs left to right. The entries differ
// in type, so f must be a generic callable that compiles for each field type.
template <class F>
void for_each_key(F&& f) {
  std::apply([&](const auto&... k) { (f(k), ...); }, key_table());
}

// The chosen J decides the member order: ordered_json keeps the table's order, plain json sorts by
// name.
template <class J>
J record_json(const Prefs& p) {
  J o = J::object();
  for_each_key([&](const auto& k) { o[std::string(k.name)] = write_value<J>(p.*k.field); });
  return o;
}

}  // namespace

// The result is a std::map, so it is walked by name, from general to today, whatever order is
// written here.
ShortcutMap default_navigation_shortcuts() {
  return {
      {"today", "Ctrl+Alt+D"}, {"tasks", "Ctrl+Alt+T"},  {"projects", "Ctrl+Alt+P"},
      {"notes", "Ctrl+Alt+N"}, {"sticky", "Ctrl+Alt+K"}, {"general", "Ctrl+Alt+S"},
  };
}

// Filled from the table's fallbacks, so a field without a table entry would keep the empty value
// of a plain Prefs.
const Prefs& default_settings() {
  static const Prefs defaults = [] {
    Prefs p;
    for_each_key([&](const auto& k) { p.*k.field = k.fallback; });
    return p;
  }();
  return defaults;
}

const std::vector<std::string>& settings_keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> names;
    for_each_key([&](const auto& k) { names.emplace_back(k.name); });
    return names;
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
  // The map's members in its own order, so the first value that does not fit
  // is the one reported.
  for (const auto& [name, v] : map.items()) {
    Status s;
    for_each_key([&](const auto& k) {
      // Testing `s` first keeps an error from being overwritten as the walk goes on through the
      // remaining keys. A name that matches no entry leaves `s` a success, which is how unknown
      // keys are skipped.
      if (s && k.name == name) s = read_value(v, k.name, p.*k.field);
    });
    if (!s) return fail(s.error());
  }
  return p;
}

// The order decides which sentence a record with several broken rules is answered with.
// voiceVolume has order 3 and robotSize 4, so the volume is checked first although it comes later
// in the record.
const std::vector<SettingRule>& settings_rules() {
  static const std::vector<SettingRule> rules = [] {
    std::vector<Rule> found;
    for_each_key([&](const auto& k) {
      if (k.rule.check) found.push_back(k.rule);
    });
    std::sort(found.begin(), found.end(), [](const Rule& a, const Rule& b) { return a.order < b.order; });
    std::vector<SettingRule> checks;
    for (const auto& r : found) checks.push_back(r.check);
    return checks;
  }();
  return rules;
}

// Defaults go through the same write_value as stored records, so the listing shows them exactly as
// the text form would.
nlohmann::ordered_json settings_key_table() {
  nlohmann::ordered_json table = nlohmann::ordered_json::array();
  for_each_key([&](const auto& k) {
    using T = std::remove_cvref_t<decltype(k.fallback)>;
    table.push_back({{"key", std::string(k.name)},
                     {"type", json_type<T>()},
                     {"default", write_value<nlohmann::ordered_json>(k.fallback)}});
  });
  return table;
}

template <class T>
std::string setting_name(T Prefs::*field) {
  std::string name;
  for_each_key([&](const auto& k) {
    // Pointers to members of different types cannot be compared, so the test is compiled only for
    // entries whose field has type T. The name would stay empty for a field that the table lacks.
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(k.fallback)>, T>) {
      if (k.field == field) name = k.name;
    }
  });
  return name;
}

// setting_patch(&Prefs::voice_volume, 30) gives {"voiceVolume": 30}. The value is not checked
// against its rule here; apply_patch does that for the whole record.
template <class T>
nlohmann::json setting_patch(T Prefs::*field, const std::type_identity_t<T>& value) {
  return {{setting_name(field), write_value<nlohmann::json>(value)}};
}

// Every field type of the record.
template std::string setting_name(bool Prefs::*);
template std::string setting_name(uint32_t Prefs::*);
template std::string setting_name(std::string Prefs::*);
template std::string setting_name(ShortcutMap Prefs::*);
template std::string setting_name(VoiceMoments Prefs::*);
template std::string setting_name(PetPosition Prefs::*);
template std::string setting_name(std::vector<uint8_t> Prefs::*);
// The two templates are defined in this source file, so other files can link only to the types
// instantiated here. A field of a new type needs a line in both groups, along with its read_value
// overload and, where J(v) does not fit, a write_value branch.
template nlohmann::json setting_patch(bool Prefs::*, const bool&);
template nlohmann::json setting_patch(uint32_t Prefs::*, const uint32_t&);
template nlohmann::json setting_patch(std::string Prefs::*, const std::string&);
template nlohmann::json setting_patch(ShortcutMap Prefs::*, const ShortcutMap&);
template nlohmann::json setting_patch(VoiceMoments Prefs::*, const VoiceMoments&);
template nlohmann::json setting_patch(PetPosition Prefs::*, const PetPosition&);
template nlohmann::json setting_patch(std::vector<uint8_t> Prefs::*, const std::vector<uint8_t>&);

}  // namespace nilora
