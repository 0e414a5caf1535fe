/*
 * Sends settings through a real database and checks both the raw rows of the preferences table and
 * the record that loads back. Small helpers take the connection lock for one operation and let it
 * go on return, so a test can save, look at a row and load again in turn. The cases follow a JSON
 * patch to its stored text and back, then turn to refused patches, failing writes, soft-deleted
 * rows and unusable stored values. Each test builds its own TestApp, so nothing carries over
 * between them.
 */
#include "storage/settings/store.h"

#include <gtest/gtest.h>

#include "storage/settings/repair.h"
#include "support/test_app.h"

namespace nilora {
namespace {

using nlohmann::json;

// A row as stored, before any settings rule is applied. deleted_at is optional because NULL marks
// a live row.
struct Row {
  std::string id, value, created_at, updated_at;
  std::optional<std::string> deleted_at;
};

// Reads the row whatever deleted_at holds, so a test can also look at rows that loading skips.
// Answers nullopt when the key has no row.
std::optional<Row> row_of(TestApp& t, const std::string& key) {
  auto conn = t.state().db.file.lock_and_check();
  auto st = (*conn)->prepare("SELECT id, value, created_at, updated_at, deleted_at FROM preferences WHERE key = ?1");
  (void)st->bind_all(key);
  if (!*st->step()) return std::nullopt;
  return Row{st->text(0), st->text(1), st->text(2), st->text(3), st->opt_text(4)};
}

// The time given here ends up in the row's timestamps, so a test passes a later one to tell an
// update from the first insert.
Result<Prefs> save(TestApp& t, const char* patch, int64_t ms = testing::kTestNowMs) {
  auto conn = t.state().db.file.lock_and_check();
  return save_prefs(**conn, ms, json::parse(patch));
}

// For tests where loading must succeed; the test that expects an error calls load_settings itself.
Prefs load(TestApp& t) {
  auto conn = t.state().db.file.lock_and_check();
  return load_settings(**conn).value();
}

TEST(SettingsStore, EmptyTableLoadsDefaults) {
  TestApp t{TestApp::OnDisk{}};
  EXPECT_EQ(load(t), default_settings());
}

TEST(SettingsStore, SavesTheValidatedValueInItsOwnForm) {
  TestApp t{TestApp::OnDisk{}};
  auto saved = save(t, R"({"language":"hinglish","navigationShortcuts":{"today":"Ctrl+Alt+D","notes":""},"voiceVolume":40})");
  ASSERT_TRUE(saved.has_value()) << saved.error().message();
  // The column holds JSON text, so a string keeps its quotes while a number is stored bare.
  EXPECT_EQ(row_of(t, "language")->value, R"("hinglish")");
  EXPECT_EQ(row_of(t, "navigationShortcuts")->value, R"({"notes":"","today":"Ctrl+Alt+D"})");
  EXPECT_EQ(row_of(t, "voiceVolume")->value, "40");
  EXPECT_EQ(row_of(t, "language")->created_at, "2026-03-07T10:00:00.000Z");
  // Only keys named in the patch get a row; the others go on coming from the defaults.
  EXPECT_FALSE(row_of(t, "robotSize").has_value());
  // Loading sees the patch, with the missing sticky action added back.
  Prefs loaded = load(t);
  EXPECT_EQ(loaded.language, "hinglish");
  EXPECT_EQ(loaded.navigation_shortcuts, (ShortcutMap{{"notes", ""}, {"sticky", "Ctrl+Alt+K"}, {"today", "Ctrl+Alt+D"}}));
}

// In the first and last cases a valid key stands beside the bad one, so a count of zero shows that
// the valid part is not stored on its own.
TEST(SettingsStore, RefusedPatchesWriteNothing) {
  struct Case {
    const char* patch;
    const char* message;
  };
  const Case cases[] = {
      {R"({"voiceVolume":40,"zzz":1})", "unknown setting"},
      {R"({"voiceVolume":500})", "voice volume must be 0 to 100"},
      {R"({"voiceVolume":"40"})", nullptr},  // a data error
      {R"({"roam":false,"defaultTime":"9:00"})", "default time must be HH:MM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch);
    TestApp t{TestApp::OnDisk{}};
    auto r = save(t, c.patch);
    ASSERT_FALSE(r.has_value());
    // A null message marks the value of the wrong JSON type, where only the start of the message
    // is compared.
    if (c.message)
      EXPECT_EQ(r.error().message(), c.message);
    else
      EXPECT_TRUE(r.error().message().starts_with("data error: "));
    EXPECT_EQ(t.count("SELECT count(*) FROM preferences"), 0);
  }
}

TEST(SettingsStore, AFailingWriteStoresNoneOfThePatch) {
  TestApp t{TestApp::OnDisk{}};
  ASSERT_TRUE(save(t, R"({"roam":false})").has_value());
  // A trigger refuses the second key of the patch (byte order: roam, voiceVolume).
  t.exec(
      "CREATE TRIGGER refuse_volume BEFORE INSERT ON preferences WHEN NEW.key = 'voiceVolume' "
      "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
  auto r = save(t, R"({"roam":true,"voiceVolume":30})", testing::kTestNowMs + 1000);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "database error: disk says no");
  // roam comes before voiceVolume, so it had its turn before the trigger fired. Reading false here
  // shows that the first write was undone together with the second.
  EXPECT_EQ(row_of(t, "roam")->value, "false");
  EXPECT_FALSE(row_of(t, "voiceVolume").has_value());
  EXPECT_FALSE(load(t).roam);
}

// The settings command loads and patches once, then writes: a key another
// writer stored in between is not undone.
TEST(SettingsStore, WritingAPatchedRecordLeavesOtherKeysAsStored) {
  TestApp t;
  const json patch = json::parse(R"({"voiceVolume":40})");
  // The record is made before the save below, so its roam and petPosition are out of date by the
  // time it is written. Only the keys named in the patch may be taken from it.
  const Prefs record = apply_patch(load(t), patch).value();
  ASSERT_TRUE(save(t, R"({"petPosition":[5,6],"roam":false})").has_value());
  {
    // The block ends the guard before row_of and load take the connection lock again.
    auto conn = t.state().db.file.lock_and_check();
    ASSERT_TRUE(write_patched_keys(**conn, testing::kTestNowMs, record, patch).has_value());
  }
  EXPECT_EQ(row_of(t, "voiceVolume")->value, "40");
  const Prefs loaded = load(t);
  EXPECT_EQ(loaded.voice_volume, 40u);
  EXPECT_EQ(loaded.pet_position, (std::pair<int32_t, int32_t>{5, 6}));
  EXPECT_FALSE(loaded.roam);
}

TEST(SettingsStore, SoftDeletedRowIsIgnoredThenRevived) {
  TestApp t{TestApp::OnDisk{}};
  ASSERT_TRUE(save(t, R"({"robotSize":128})").has_value());
  const Row first = *row_of(t, "robotSize");
  t.exec("UPDATE preferences SET deleted_at = '2026-03-07T11:00:00.000Z'");
  // The stored 128 is skipped while deleted_at is set, so the default of 96 comes back.
  EXPECT_EQ(load(t).robot_size, 96u);
  ASSERT_TRUE(save(t, R"({"robotSize":160})", testing::kTestNowMs + 60000).has_value());
  const Row again = *row_of(t, "robotSize");
  // Saving again reuses the old row: id and created_at stay, the rest is renewed and deleted_at is
  // cleared. 60000 ms after 10:00:00 gives 10:01:00.
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(again.created_at, first.created_at);
  EXPECT_EQ(again.updated_at, "2026-03-07T10:01:00.000Z");
  EXPECT_FALSE(again.deleted_at.has_value());
  EXPECT_EQ(again.value, "160");
}

TEST(SettingsStore, UnusableStoredValuesNeverFailARead) {
  TestApp t{TestApp::OnDisk{}};
  t.exec(
      "INSERT INTO preferences (id, key, value, created_at, updated_at) VALUES "
      "('a', 'voiceVolume', 'not json', 'x', 'x'), ('b', 'roam', 'false', 'x', 'x')");
  Prefs p = load(t);
  // Text that is not JSON costs only its own key: the volume falls back to 65 while roam still
  // comes from its row.
  EXPECT_EQ(p.voice_volume, 65u);
  EXPECT_FALSE(p.roam);
  t.exec("UPDATE preferences SET value = '150' WHERE key = 'voiceVolume'");
  // 150 is valid JSON but lies outside 0 to 100. The load now equals the full defaults, although
  // the roam row is still in the table.
  EXPECT_EQ(load(t), default_settings());
  EXPECT_EQ(t.count("SELECT count(*) FROM preferences WHERE value = '150'"), 1);  // nothing written back
}

// The blob holds the bytes of the text 40, so only its column type is wrong. That fails the load,
// unlike a text value that cannot be used.
TEST(SettingsStore, ANonTextColumnIsADatabaseError) {
  TestApp t{TestApp::OnDisk{}};
  t.exec("INSERT INTO preferences (id, key, value, created_at, updated_at) VALUES ('a', 'voiceVolume', X'3430', 'x', 'x')");
  auto conn = t.state().db.file.lock_and_check();
  auto r = load_settings(**conn);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), AppError::Kind::Db);
}

}  // namespace
}  // namespace nilora
