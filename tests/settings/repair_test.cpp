/*
 * Checks how stored rows become a valid record and how a patch is applied to one. Loading never
 * reports an error: it overlays the rows on the defaults, mends certain shortcuts, and falls back
 * to the full defaults if the result still breaks a rule. A patch is stricter and is refused as a
 * whole with a sentence.
 */
#include "storage/settings/repair.h"

#include <gtest/gtest.h>

#include <functional>

#include "storage/settings/validate.h"

namespace nilora {
namespace {

using nlohmann::json;

TEST(SettingsLoad, StoredRowsBecomeARecord) {
  struct Case {
    const char* name;
    std::vector<StoredSetting> rows;
    std::function<void(Prefs&)> expect;  // edits applied to the defaults
  };
  // A text that is not one JSON value costs just its own row, so "loud" is dropped and robotSize
  // 128 stays. A value of the wrong type, or one that breaks a rule, resets the whole record, and
  // the same 128 is lost. When a shortcut map is stored, a missing sticky is added to it but other
  // missing actions are not; a sticky stored as empty counts as present and stays empty.
  const Case cases[] = {
      {"empty table", {}, [](Prefs&) {}},
      {"values overlay defaults",
       {{"language", R"("hinglish")"}, {"voiceVolume", " 40 "}, {"workDays", "[0,6]"}},
       [](Prefs& p) {
         p.language = "hinglish";
         p.voice_volume = 40;
         p.work_days = {0, 6};
       }},
      {"unreadable json is skipped alone",
       {{"voiceVolume", "loud"}, {"robotSize", "128"}},
       [](Prefs& p) { p.robot_size = 128; }},
      {"two values in one text are not one value", {{"voiceVolume", "40 50"}}, [](Prefs&) {}},
      {"unknown keys are skipped", {{"volume", "40"}, {"roam", "false"}}, [](Prefs& p) { p.roam = false; }},
      {"wrong type resets everything",
       {{"voiceVolume", R"("40")"}, {"robotSize", "128"}},
       [](Prefs&) {}},
      {"broken rule resets everything", {{"voiceVolume", "150"}, {"robotSize", "128"}}, [](Prefs&) {}},
      {"three-modifier quick-add is reset",
       {{"shortcut", R"("Ctrl+Alt+Shift+Q")"}, {"navigationShortcuts", "{}"}},
       [](Prefs& p) { p.navigation_shortcuts = {{"sticky", "Ctrl+Alt+K"}}; }},
      {"three-modifier navigation takes its default",
       {{"navigationShortcuts", R"({"notes":"Ctrl+Alt+Shift+N","sticky":""})"}},
       [](Prefs& p) { p.navigation_shortcuts = {{"notes", "Ctrl+Alt+N"}, {"sticky", ""}}; }},
      {"default already used by quick-add becomes empty",
       {{"shortcut", R"("Ctrl+Alt+N")"}, {"navigationShortcuts", R"({"notes":"Ctrl+Alt+Shift+N"})"}},
       [](Prefs& p) {
         p.shortcut = "Ctrl+Alt+N";
         // The three-modifier value for notes would go back to Ctrl+Alt+N, but quick-add holds
         // that, so notes is left empty. Sticky was missing and takes its free default.
         p.navigation_shortcuts = {{"notes", ""}, {"sticky", "Ctrl+Alt+K"}};
       }},
      {"default already used by another action becomes empty",
       {{"navigationShortcuts", R"({"notes":"Ctrl+Alt+Shift+N","today":"Alt+N+Ctrl"})"}},
       [](Prefs&) {}},  // "Alt+N+Ctrl" does not parse, so the record fails its rules: defaults
      {"default used by a later action becomes empty",
       {{"navigationShortcuts", R"({"notes":"Ctrl+Alt+Shift+N","today":"ctrl+alt+n"})"}},
       [](Prefs& p) { p.navigation_shortcuts = {{"notes", ""}, {"sticky", "Ctrl+Alt+K"}, {"today", "ctrl+alt+n"}}; }},
      {"missing sticky is added",
       {{"navigationShortcuts", R"({"today":"Ctrl+Alt+D"})"}},
       [](Prefs& p) { p.navigation_shortcuts = {{"sticky", "Ctrl+Alt+K"}, {"today", "Ctrl+Alt+D"}}; }},
      {"missing sticky stays empty when its default is used",
       {{"navigationShortcuts", R"({"today":"Ctrl+Alt+K"})"}},
       [](Prefs& p) { p.navigation_shortcuts = {{"sticky", ""}, {"today", "Ctrl+Alt+K"}}; }},
      {"quick-add used by a navigation default: the action gives way",
       {{"shortcut", R"("Ctrl+Alt+N")"}},
       [](Prefs& p) {
         // With no map stored, the default one applies and its notes entry clashes with the stored
         // quick-add. The user's quick-add is kept and notes is emptied, which saves the record
         // from failing its rules.
         p.shortcut = "Ctrl+Alt+N";
         p.navigation_shortcuts["notes"] = "";
       }},
      {"no migration once the map is stored",
       {{"shortcut", R"("Ctrl+Alt+N")"}, {"navigationShortcuts", R"({"notes":"Ctrl+Alt+N"})"}},
       [](Prefs&) {}},  // duplicate combination breaks the rules: defaults
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case states only its difference from the defaults, so an empty edit means a plain
    // default record.
    Prefs want = default_settings();
    c.expect(want);
    EXPECT_EQ(settings_from_stored(c.rows), want);
  }
}

TEST(SettingsPatch, AppliesOrRefusesWholePatches) {
  struct Case {
    const char* patch;
    const char* error;  // nullptr: applies
  };
  // The checks run in stages: unknown keys, then value types, then rules. Giving notes Ctrl+Alt+D
  // applies because the patch replaces the whole map, and the default today entry with that
  // combination goes with it. Ctrl+Shift+Space still clashes, since quick-add is a separate
  // setting.
  const Case cases[] = {
      {"{}", nullptr},
      {R"({"voiceVolume":40,"language":"hinglish"})", nullptr},
      {R"({"voiceVolume":40,"volume":3})", "unknown setting"},
      // An unknown key is refused before any value is read.
      {R"({"aaa":1,"voiceVolume":"x"})", "unknown setting"},
      {R"({"voiceVolume":"x"})", "data error: voiceVolume: found a string, expected an integer from 0 to 4294967295"},
      {R"({"voiceVolume":500})", "voice volume must be 0 to 100"},
      {R"({"language":"fr","robotSize":1})", "language must be en or hinglish"},
      {R"({"navigationShortcuts":{"notes":"Ctrl+Alt+D"}})", nullptr},
      {R"({"navigationShortcuts":{"notes":"Ctrl+Shift+Space"}})",
       "that shortcut is already assigned to another action"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch);
    auto r = apply_patch(default_settings(), json::parse(c.patch));
    if (!c.error) {
      ASSERT_TRUE(r.has_value()) << r.error().message();
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().message(), c.error);
    }
  }
  // The loop shows that this patch is accepted; here both of its values are read back.
  auto r = apply_patch(default_settings(), json::parse(R"({"voiceVolume":40,"language":"hinglish"})"));
  EXPECT_EQ(r->voice_volume, 40u);
  EXPECT_EQ(r->language, "hinglish");
}

}  // namespace
}  // namespace nilora
