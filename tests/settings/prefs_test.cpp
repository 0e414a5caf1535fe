/*
 * Checks how a Prefs record turns into JSON and back. The text form keeps the record's own order,
 * while the map form sorts keys at each level and reads back to an equal record. Reading starts
 * from the defaults and overlays the keys it finds. It checks that a value fits its field's type,
 * not that it keeps the settings rules.
 */
#include "storage/settings/prefs.h"

#include <gtest/gtest.h>

namespace nilora {
namespace {

using nlohmann::json;

TEST(SettingsRecord, TextFormRunsInRecordOrderWithSortedShortcutMap) {
  const std::string text = prefs_to_text_json(default_settings()).dump();
  // Compared as a whole string, so a new, renamed or moved field breaks it. An unset petPosition
  // is written as null and not left out.
  EXPECT_EQ(text,
            R"({"navigationShortcuts":{"general":"Ctrl+Alt+S","notes":"Ctrl+Alt+N","projects":"Ctrl+Alt+P",)"
            R"("sticky":"Ctrl+Alt+K","tasks":"Ctrl+Alt+T","today":"Ctrl+Alt+D"},"language":"en","onboarded":false,)"
            R"("robotSize":96,"shortcut":"Ctrl+Shift+Space","autostart":true,"snoozeMinutes":10,)"
            R"("defaultTime":"09:00","reducedMotion":false,"screenTheme":"mint","appearance":"system","roam":true,)"
            R"("showOnlyWhenNeeded":false,"voiceEnabled":true,"voiceVolume":65,"voiceMoments":{"reminders":true,)"
            R"("breaks":true,"questions":true,"news":true,"touch":true,"drops":true},"actionSounds":true,)"
            R"("petPosition":null,"activeFrom":"08:00","activeUntil":"21:00","morningSummary":true,)"
            R"("afterCalls":true,"workHours":false,"workFrom":"09:00","workUntil":"18:00","workDays":[1,2,3,4,5],)"
            R"("updateCheck":true,"updateChecked":""})");
  EXPECT_EQ(settings_keys().size(), 28u);
}

// A pointer to a member picks both the key and the value type, so code can name a setting without
// spelling its key.
TEST(SettingsRecord, AFieldNamesItsKeyAndMakesItsOnePatch) {
  EXPECT_EQ(setting_name(&Prefs::show_only_when_needed), "showOnlyWhenNeeded");
  EXPECT_EQ(setting_name(&Prefs::navigation_shortcuts), "navigationShortcuts");
  EXPECT_EQ(setting_patch(&Prefs::pet_position, std::pair{1, -2}).dump(), R"({"petPosition":[1,-2]})");
  // An empty optional becomes an explicit null, so the patch still names the key.
  EXPECT_EQ(setting_patch(&Prefs::pet_position, std::nullopt).dump(), R"({"petPosition":null})");
  EXPECT_EQ(setting_patch(&Prefs::update_checked, "2026-03-04").dump(), R"({"updateChecked":"2026-03-04"})");
  EXPECT_EQ(setting_patch(&Prefs::work_days, {0, 6}).dump(), R"({"workDays":[0,6]})");
}

TEST(SettingsRecord, MapFormSortsEveryLevel) {
  Prefs p = default_settings();
  p.pet_position = std::pair{10, -20};
  const json map = settings_to_json(p);
  EXPECT_EQ(map.size(), 28u);
  EXPECT_EQ(map.begin().key(), "actionSounds");
  // The text form lists these as reminders, breaks, questions and so on; here they run
  // alphabetically.
  EXPECT_EQ(map["voiceMoments"].dump(),
            R"({"breaks":true,"drops":true,"news":true,"questions":true,"reminders":true,"touch":true})");
  EXPECT_EQ(map["petPosition"].dump(), "[10,-20]");
  // The map form reads back to the same record.
  EXPECT_EQ(settings_from_map(map).value(), p);
}

TEST(SettingsRecord, BuildsFromMaps) {
  struct Case {
    const char* map;
    void (*check)(const Prefs&);
  };
  // Unknown keys are ignored, at the top and inside voiceMoments. The two nested values differ:
  // voiceMoments overlays its defaults one by one, but navigationShortcuts replaces the whole map,
  // so naming today leaves just today. A volume of 101 and a work day of 7 are accepted, because
  // they fit their types and the rules are applied elsewhere.
  const Case cases[] = {
      {"{}", [](const Prefs& p) { EXPECT_EQ(p, default_settings()); }},
      {R"({"robotSize":128,"somethingElse":[1,2]})",
       [](const Prefs& p) {
         Prefs want = default_settings();
         want.robot_size = 128;
         EXPECT_EQ(p, want);
       }},
      {R"({"voiceMoments":{"news":false,"shout":1}})",
       [](const Prefs& p) {
         VoiceMoments want;
         want.news = false;
         EXPECT_EQ(p.voice_moments, want);
       }},
      {R"({"navigationShortcuts":{"today":"Ctrl+Alt+D"}})",
       [](const Prefs& p) { EXPECT_EQ(p.navigation_shortcuts, (ShortcutMap{{"today", "Ctrl+Alt+D"}})); }},
      {R"({"petPosition":[10,-20]})",
       [](const Prefs& p) { EXPECT_EQ(p.pet_position, (std::pair<int32_t, int32_t>{10, -20})); }},
      {R"({"petPosition":[-2147483648,2147483647]})",
       [](const Prefs& p) {
         // Both ends of the 32-bit range are kept exactly; the refusals below include 2147483648,
         // one past the upper end.
         EXPECT_EQ(p.pet_position, (std::pair<int32_t, int32_t>{INT32_MIN, INT32_MAX}));
       }},
      {R"({"workDays":[7]})", [](const Prefs& p) { EXPECT_EQ(p.work_days, std::vector<uint8_t>{7}); }},
      {R"({"workDays":[]})", [](const Prefs& p) { EXPECT_TRUE(p.work_days.empty()); }},
      {R"({"voiceVolume":101})", [](const Prefs& p) { EXPECT_EQ(p.voice_volume, 101u); }},
      {R"({"snoozeMinutes":4294967295})", [](const Prefs& p) { EXPECT_EQ(p.snooze_minutes, 4294967295u); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    auto built = settings_from_map(json::parse(c.map));
    // Fatal, because the check below dereferences the result.
    ASSERT_TRUE(built.has_value()) << built.error().message();
    c.check(*built);
  }
}

TEST(SettingsRecord, RefusesValuesThatDoNotFitTheirField) {
  // Numbers must be written as integers: 96.0 and 1e2 are whole but parse as floating point, so
  // they are refused. Others are one past the type's range, such as 256 for a work day or
  // 4294967296 for the snooze. A position needs exactly two numbers, and null is refused for the
  // text, list and shortcut values here.
  const char* refused[] = {
      R"({"petPosition":[1,2,3]})",     R"({"petPosition":[1]})",        R"({"petPosition":[1.5,2]})",
      R"({"petPosition":[2147483648,0]})", R"({"workDays":[256]})",      R"({"workDays":[-1]})",
      R"({"voiceVolume":-1})",          R"({"voiceVolume":96.0})",       R"({"robotSize":1e2})",
      R"({"snoozeMinutes":4294967296})", R"({"language":null})",          R"({"onboarded":1})",
      R"({"navigationShortcuts":{"today":null}})", R"({"voiceMoments":{"news":"no"}})",
      R"({"workDays":null})",           R"({"navigationShortcuts":[]})",
  };
  for (const char* map : refused) {
    SCOPED_TRACE(map);
    auto built = settings_from_map(json::parse(map));
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().kind(), AppError::Kind::Json);
    EXPECT_TRUE(built.error().message().starts_with("data error: ")) << built.error().message();
  }
}

}  // namespace
}  // namespace nilora
