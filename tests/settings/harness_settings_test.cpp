// The settings and data commands driven through nilora-harness, as the pages
// reach them: start-up backup, prefs_get/prefs_set, export and delete-all.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/harness_fixture.h"

namespace nilora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Lines = std::vector<std::string>;

// Each run() starts the harness anew, while the folders belong to the fixture and stay the same
// for the whole test. A second run() in one test therefore acts as a restart over what the first
// one stored.
class SettingsHarness : public testing::HarnessFixture {
 protected:
  // Built from the base fixture's root, which is initialised before this member.
  fs::path documents = root / "Documents";

  // Runs the harness over the lines and answers its output lines.
  Lines run(const Lines& lines, bool with_documents = true) {
    // Leaving the flag out is how a test gets a start without a Documents folder. The clock is
    // fixed at 2026-03-07, the day that appears in the export's file name.
    Lines more;
    if (with_documents) more = {"--documents-dir", documents.string()};
    return run_harness_at(lines, "2026-03-07T10:00:00", more).out;
  }

  // Answers bare file names in whatever order the directory gives them, so sort before comparing
  // more than one. The existence check is needed because directory_iterator throws on a missing
  // folder; here that counts as no backups.
  std::vector<std::string> backups() {
    std::vector<std::string> names;
    if (!fs::exists(data / "backups")) return names;
    for (const auto& e : fs::directory_iterator(data / "backups")) names.push_back(e.path().filename().string());
    return names;
  }
};

// Printed ahead of the answer when prefs_set saves. It is compared as text, so key order counts
// too.
const std::string kPrefsEvent = R"({"event":"data://changed","to":"*","payload":"prefs"})";

// The one input line changes no data, so the single copy found afterwards comes from the start
// itself.
TEST_F(SettingsHarness, StartUpBacksUpAndTheCommandsAreRegistered) {
  Lines out = run({R"({"commands":true})"});
  ASSERT_EQ(out.size(), 1u);
  json names = json::parse(out[0])["ok"];
  for (const char* name : {"prefs_get", "prefs_set", "data_export", "data_delete_all"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  auto copies = backups();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(copies[0].starts_with("quillmate-") && copies[0].ends_with(".sqlite3")) << copies[0];
}

TEST_F(SettingsHarness, BadPatchesAnswerTheirSentenceAndSendNothing) {
  // Several patches are wrong only against the stored record: activeFrom 21:00 equals the default
  // activeUntil, workUntil 09:00 equals the default workFrom, and Ctrl+Shift+Space is the default
  // quick-add shortcut. Others sit just past a limit, such as 101 for a volume of 0 to 100 or 4
  // for a snooze of 5 to 120.
  Lines out = run({
      R"({"call":"prefs_set","args":{"patch":{"voiceVolume":101}}})",
      R"({"call":"prefs_set","args":{"patch":{"robotSize":127,"language":"EN"}}})",
      R"({"call":"prefs_set","args":{"patch":{"snoozeMinutes":4}}})",
      R"({"call":"prefs_set","args":{"patch":{"defaultTime":"24:00"}}})",
      R"({"call":"prefs_set","args":{"patch":{"screenTheme":"Mint"}}})",
      R"({"call":"prefs_set","args":{"patch":{"appearance":"dim"}}})",
      R"({"call":"prefs_set","args":{"patch":{"updateChecked":"2026-01-311"}}})",
      R"({"call":"prefs_set","args":{"patch":{"shortcut":"   "}}})",
      R"({"call":"prefs_set","args":{"patch":{"shortcut":""}}})",
      R"({"call":"prefs_set","args":{"patch":{"activeFrom":"21:00"}}})",
      R"({"call":"prefs_set","args":{"patch":{"workUntil":"09:00"}}})",
      R"({"call":"prefs_set","args":{"patch":{"workDays":[1,1]}}})",
      R"({"call":"prefs_set","args":{"patch":{"navigationShortcuts":{"review":""}}}})",
      R"({"call":"prefs_set","args":{"patch":{"navigationShortcuts":{"today":"Ctrl+Alt+Shift+D"}}}})",
      R"({"call":"prefs_set","args":{"patch":{"navigationShortcuts":{"today":"Ctrl+Super+D"}}}})",
      R"({"call":"prefs_set","args":{"patch":{"navigationShortcuts":{"today":"Ctrl+Shift+Space"}}}})",
      R"({"call":"prefs_set","args":{"patch":{"volume":1}}})",
      R"({"call":"prefs_set","args":{"patch":{"voiceVolume":-1}}})",
      R"({"call":"prefs_set","args":{"patch":[]}})",
      R"({"call":"prefs_set","args":{}})",
      R"({"call":"prefs_get","args":{}})",
  });
  // One sentence per input, in input order. The two bad volumes fail at different stages: 101 fits
  // the unsigned field and is refused by the range rule, while -1 does not fit and is refused when
  // the value is read. The last two never get as far as a setting, since the patch argument is not
  // a map or is absent.
  const Lines want = {
      R"({"error":"voice volume must be 0 to 100"})",
      R"({"error":"language must be en or hinglish"})",
      R"({"error":"snooze must be 5 to 120 minutes"})",
      R"({"error":"default time must be HH:MM"})",
      R"({"error":"unknown screen theme"})",
      R"({"error":"appearance must be system, light or dark"})",
      R"({"error":"update day is not valid"})",
      R"({"error":"shortcut is not valid"})",
      R"({"error":"shortcut is not valid"})",
      R"({"error":"active hours need two different times"})",
      R"({"error":"working hours need two different times"})",
      R"({"error":"work days must be 0 to 6, each once"})",
      R"({"error":"unknown shortcut action"})",
      R"({"error":"use at most three keys for a shortcut"})",
      R"({"error":"shortcut is not valid"})",
      R"({"error":"that shortcut is already assigned to another action"})",
      R"({"error":"unknown setting"})",
      R"({"error":"data error: voiceVolume: found the number -1, expected an integer from 0 to 4294967295"})",
      R"({"error":"invalid args `patch` for command `prefs_set`: expected a map"})",
      R"({"error":"command prefs_set missing required key patch"})",
  };
  // The extra line is the closing prefs_get. An accepted patch would print an event line as well
  // as its answer, so this size also shows that no event was sent.
  ASSERT_EQ(out.size(), want.size() + 1);
  EXPECT_EQ(Lines(out.begin(), out.end() - 1), want);
  // Nothing changed.
  json record = json::parse(out.back())["ok"];
  // 65 and Ctrl+Alt+D are the defaults, still there after two refused volumes and three refused
  // shortcuts for today.
  EXPECT_EQ(record["voiceVolume"], 65);
  EXPECT_EQ(record["navigationShortcuts"]["today"], "Ctrl+Alt+D");
}

TEST_F(SettingsHarness, SavedSettingsAnnounceAndFollow) {
  Lines out = run({
      R"({"call":"prefs_set","args":{"patch":{"language":"hinglish","showOnlyWhenNeeded":true,"voiceVolume":40}}})",
      R"({"call":"prefs_get","args":{}})",
      R"({"windows":true})",
  });
  // Three inputs give four lines, because the saved patch prints its event and then its answer.
  // The later answers move down by one.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], kPrefsEvent);
  json saved = json::parse(out[1])["ok"];
  EXPECT_EQ(saved["language"], "hinglish");
  // The answer is the full record of 28 settings, not just the three in the patch.
  EXPECT_EQ(saved.size(), 28u);
  EXPECT_EQ(json::parse(out[2])["ok"], saved);
  json windows = json::parse(out[3])["ok"];
  // The windows line comes after the save in the same run, so it shows that the running windows
  // took up the change without a restart.
  EXPECT_EQ(windows["language"], "hinglish");
  EXPECT_EQ(windows["pet"]["visible"], false);
  EXPECT_EQ(windows["soundStops"], json::array({"voice", "all"}));

  // The values persist across a restart.
  out = run({R"({"call":"prefs_get","args":{}})"});
  EXPECT_EQ(json::parse(out[0])["ok"]["voiceVolume"], 40);
}

TEST_F(SettingsHarness, ExportWritesTheDayFile) {
  Lines out = run({R"({"call":"data_export","args":{}})"});
  ASSERT_EQ(out.size(), 1u);
  const fs::path file = documents / "Quillmate export 2026-03-07.json";
  // Building the expected line with dump() escapes the path just as JSON output does, so
  // separators or quotes in it cannot break the comparison.
  EXPECT_EQ(out[0], json({{"ok", file.string()}}).dump());
  std::ifstream in(file);
  json doc = json::parse(in);
  EXPECT_EQ(doc["format"], "quillmate-export-1");
  EXPECT_EQ(doc["tables"].size(), 18u);
  EXPECT_EQ(doc["tables"]["pet_progress"].size(), 1u);  // the profile row made at start-up

  out = run({R"({"call":"data_export","args":{}})"}, /*with_documents=*/false);
  EXPECT_EQ(out, Lines{R"({"error":"Documents folder not found"})"});
}

TEST_F(SettingsHarness, DeleteAllStartsAfresh) {
  Lines out = run({
      R"({"call":"prefs_set","args":{"patch":{"language":"hinglish","robotSize":160}}})",
      R"({"call":"data_delete_all","args":{}})",
      R"({"call":"prefs_get","args":{}})",
      R"({"windows":true})",
      R"({"call":"data_export","args":{}})",
  });
  // Five inputs give seven lines: prefs_set and data_delete_all each print an event and an answer,
  // the other three an answer only. So index 2 is the delete's event, 4 the record, 5 the windows
  // and 6 the export.
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[2], R"({"event":"data://changed","to":"*","payload":"all"})");
  EXPECT_EQ(out[3], R"({"ok":null})");
  json prefs = json::parse(out[4])["ok"];
  EXPECT_EQ(prefs["language"], "en");
  EXPECT_EQ(prefs["robotSize"], 96);
  json windows = json::parse(out[5])["ok"];
  EXPECT_EQ(windows["language"], "en");
  // Quick-add comes first, then the navigation shortcuts in the sorted order of their action
  // names, from general to today.
  EXPECT_EQ(windows["shortcuts"], json::array({"Ctrl+Shift+Space", "Ctrl+Alt+S", "Ctrl+Alt+N", "Ctrl+Alt+P",
                                               "Ctrl+Alt+K", "Ctrl+Alt+T", "Ctrl+Alt+D"}));
  // The copy made when this run started is deleted along with the data.
  EXPECT_TRUE(backups().empty());

  std::ifstream in(documents / "Quillmate export 2026-03-07.json");
  json doc = json::parse(in);
  int empty = 0;
  for (const auto& [name, rows] : doc["tables"].items()) empty += rows.empty() ? 1 : 0;
  // 16 of the 18 tables are empty, and the two checked below hold the default rows. The
  // pet_progress row made at start-up is therefore among what is gone, and is not made again by
  // the time of the export.
  EXPECT_EQ(empty, 16);
  EXPECT_EQ(doc["tables"]["wellbeing_settings"].size(), 5u);
  EXPECT_EQ(doc["tables"]["work_schedule"].size(), 7u);
}

// The pages keep their own list of settings keys (web/shared/api.ts and the
// preview backend); a web test holds them against the copy of the native
// table in web/shared/native-prefs-keys.json, and this one holds that copy
// against what the harness prints.
TEST_F(SettingsHarness, TheKeyTableMatchesThePagesCopyAndTheDefaultRecord) {
  Lines out = run({R"({"prefsKeys":true})", R"({"call":"prefs_get","args":{}})"});
  ASSERT_EQ(out.size(), 2u);
  // The ordered type keeps keys as printed. Plain json would sort them, and the record order
  // checked below would be lost.
  const nlohmann::ordered_json printed = nlohmann::ordered_json::parse(out[0]);
  ASSERT_TRUE(printed.contains("ok")) << out[0];
  const nlohmann::ordered_json& table = printed["ok"];

  const nlohmann::ordered_json record = nlohmann::ordered_json::parse(out[1])["ok"];
  // Fatal on a mismatch, because the loop indexes the table by the record's position.
  ASSERT_EQ(table.size(), record.size());
  size_t i = 0;
  for (const auto& [key, value] : record.items()) {
    EXPECT_EQ(table[i]["key"], key) << "record order";
    EXPECT_EQ(table[i]["default"], value) << key;
    ++i;
  }

  const fs::path copy = fs::path(NILORA_SOURCE_DIR) / "web" / "shared" / "native-prefs-keys.json";
  std::ifstream f(copy);
  ASSERT_TRUE(f) << copy;
  const json stored = json::parse(f, nullptr, false);
  // Converting to plain json makes key order inside each entry irrelevant, but the order of the
  // entries still has to match.
  if (stored != json(table)) {
    // On a mismatch the current table is written to the working directory, and the failure text
    // gives the command that copies it over the stored one.
    const fs::path fresh = fs::absolute("native-prefs-keys.json");
    std::ofstream(fresh) << table.dump(2) << "\n";
    ADD_FAILURE() << "the settings keys changed: update the pages' Prefs type and preview defaults, then\n  cp "
                  << fresh << " " << copy;
  }
}

// The harness's sign-in facility is the recording one; it shows in the
// windows answer while on. A new run turns it on again from the stored
// settings, and delete-all turns it off.
TEST_F(SettingsHarness, SignInStartFollowsTheFirstRunAnswerAcrossRuns) {
  Lines out = run({
      R"({"windows":true})",
      R"({"call":"prefs_set","args":{"patch":{"onboarded":true,"autostart":true}},"window":"pet"})",
      R"({"windows":true})",
  });
  ASSERT_EQ(out.size(), 4u);
  // While the start is off the key is absent, not false, hence contains().
  EXPECT_FALSE(json::parse(out[0])["ok"].contains("startAtSignIn"));
  EXPECT_EQ(json::parse(out[3])["ok"]["startAtSignIn"], true);

  out = run({
      R"({"windows":true})",
      R"({"call":"data_delete_all","args":{}})",
      R"({"windows":true})",
  });
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(json::parse(out[0])["ok"]["startAtSignIn"], true);
  EXPECT_FALSE(json::parse(out[3])["ok"].contains("startAtSignIn"));
}

}  // namespace
}  // namespace nilora
