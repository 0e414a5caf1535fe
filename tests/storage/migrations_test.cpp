/*
 * Checks that the schema migrations bring a database from an earlier state to the current one
 * without losing what the user stored. Most tests open a database with the first few migrations
 * applied, write rows in the shape of that time, run the remaining migrations and read the result
 * back as text joined with bars. The helpers' argument counts migrations, not version numbers, and
 * the two part after version 7 because the numbering has gaps. The other tests cover a version
 * that fails half way, tables that have no record, and a file newer than the built-in list.
 */
#include "storage/migrations.h"

#include <gtest/gtest.h>

#include <vector>

#include "storage_test_util.h"

namespace nilora {
namespace {

using namespace testing_db;

// Sorting by name leaves creation order out of the comparison, so two databases match when they
// hold the same objects with the same stored SQL text.
std::vector<std::string> schema(sql::Connection& c) {
  return rows(c, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
}

// The CASE gives the kinds a fixed order, so results can be compared with literal lists whatever
// the row ids are. A row reads like "move|1|30|120": kind, enabled, minutes between breaks,
// seconds of the timer.
std::vector<std::string> breaks(sql::Connection& c) {
  return rows(c, "SELECT kind, enabled, interval_minutes, timer_seconds FROM wellbeing_settings ORDER BY "
                 "CASE kind WHEN 'move' THEN 0 WHEN 'eyes' THEN 1 WHEN 'water' THEN 2 WHEN 'stretch' THEN 3 "
                 "ELSE 4 END");
}

Status migrate(sql::Connection& c) { return run_migrations(c); }

// Pins the list itself. Versions 8, 9, 12 and 13 do not exist, so the tenth migration is version
// 14 and the last of the fifteen is version 19.
TEST(Migrations, TheBuiltInList) {
  std::vector<int64_t> versions;
  for (const Migration& m : builtin_migrations()) versions.push_back(m.version);
  EXPECT_EQ(versions, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 10, 11, 14, 15, 16, 17, 18, 19}));
  EXPECT_EQ(latest_schema_version(), 19);
}

TEST(Migrations, AFileAtEveryEarlierVersionEndsLikeANewOne) {
  auto fresh = open_latest();
  const auto want = schema(fresh);
  const size_t count = builtin_migrations().size();
  // Both ends count: n = 0 starts before version 1, and n = count starts from a finished database,
  // where a second run must change nothing.
  for (size_t n = 0; n <= count; ++n) {
    auto c = open_at(n);
    auto applied_before = rows(c, "SELECT version, applied_at FROM schema_migrations ORDER BY version");
    ASSERT_TRUE(migrate(c)) << "from " << n << " migrations";
    EXPECT_EQ(schema(c), want) << "from " << n << " migrations";
    // Fifteen records with 19 as the highest: a skipped version or one recorded twice would change
    // the first number.
    EXPECT_EQ(one(c, "SELECT count(*) || '/' || max(version) FROM schema_migrations"), "15/19") << n;
    EXPECT_EQ(breaks(c), breaks(fresh)) << n;
    // Versions applied earlier keep their record.
    auto after = rows(c, "SELECT version, applied_at FROM schema_migrations ORDER BY version");
    // The three-argument form compares only as many rows as existed before. Ordering by version
    // puts the newly applied ones behind them, so the old records must reappear as an unchanged
    // prefix.
    EXPECT_TRUE(std::equal(applied_before.begin(), applied_before.end(), after.begin())) << n;
  }
}

// A row counts as touched once its updated_at differs from its created_at, and a migration that
// changes a default must pass over such rows. Water shows both sides: with eleven migrations
// applied, a row that only has its updated_at moved stays at 30 minutes, while an untouched one
// ends at 60.
TEST(Migrations, OnlyUntouchedRowsTakeChangedDefaults) {
  const std::string later = "'2024-06-01T10:00:00.000Z'";
  struct Case {
    const char* what;
    size_t at;  // migrations applied before the user's change
    std::string change;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"nothing touched since version 1", 1, "",
       {"move|1|30|120", "eyes|1|30|20", "water|1|60|30", "stretch|1|30|60", "break|1|120|300"}},
      {"water set to 45 keeps 45 through 4 and 16", 1,
       "UPDATE wellbeing_settings SET interval_minutes = 45, updated_at = " + later + " WHERE kind = 'water'",
       {"move|1|30|120", "eyes|1|30|20", "water|1|45|30", "stretch|1|30|60", "break|1|120|300"}},
      {"eyes touched but left off at 45 stays so", 1,
       "UPDATE wellbeing_settings SET updated_at = " + later + " WHERE kind = 'eyes'",
       {"move|1|30|120", "eyes|0|45|20", "water|1|60|30", "stretch|1|30|60", "break|1|120|300"}},
      {"move saved at 60 before version 4 keeps 60", 3,
       "UPDATE wellbeing_settings SET updated_at = " + later + " WHERE kind = 'move'",
       {"move|1|60|120", "eyes|1|30|20", "water|1|60|30", "stretch|1|30|60", "break|1|120|300"}},
      {"water saved at 30 before version 16 keeps 30", 11,
       "UPDATE wellbeing_settings SET updated_at = " + later + " WHERE kind = 'water'",
       {"move|1|30|120", "eyes|1|30|20", "water|1|30|30", "stretch|1|30|60", "break|1|120|300"}},
      {"a short interval allowed by version 15 survives", 11,
       "UPDATE wellbeing_settings SET interval_minutes = 5, updated_at = " + later + " WHERE kind = 'break'",
       {"move|1|30|120", "eyes|1|30|20", "water|1|60|30", "stretch|1|30|60", "break|1|5|300"}},
  };
  for (const Case& c : cases) {
    // The user's change is made on the schema of its time, so the later migrations meet it as they
    // would in an old file.
    auto db = open_at(c.at);
    if (!c.change.empty()) exec(db, c.change);
    ASSERT_TRUE(migrate(db)) << c.what;
    EXPECT_EQ(breaks(db), c.want) << c.what;
    // The migrations' own updates never mark a row as changed by the user.
    EXPECT_EQ(one(db, "SELECT count(*) FROM wellbeing_settings WHERE updated_at = created_at"),
              std::to_string(c.change.empty() ? 5 : 4))
        << c.what;
  }
}

// A version and its record must be applied together or not at all, so that a later run can start
// it again from the same point.
TEST(Migrations, AFailedVersionLeavesNoTraceAndIsRetried) {
  auto c = open_at(10);  // up to version 14
  exec(c, "INSERT INTO wellbeing_events (id, kind, shown_at, created_at, updated_at) VALUES "
          "('w1', 'move', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')");
  auto all = builtin_migrations();
  // The first ten entries are already recorded and are passed over. The eleventh carries the real
  // version 15 statements followed by one that must fail, so there is finished work to roll back.
  std::vector<Migration> broken(all.begin(), all.begin() + 10);
  std::string failing = std::string(all[10].sql) + "\nINSERT INTO no_such_table VALUES (1);";
  broken.push_back({15, failing});
  auto r = run_migrations(c, broken);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("database error: no such table")) << r.error().message();
  EXPECT_FALSE(c.in_transaction());
  // The migrations commit without a sync of their own; the connection syncs
  // as before once they end, however they end.
  EXPECT_EQ(one(c, "PRAGMA synchronous"), "2");
  EXPECT_EQ(one(c, "SELECT max(version) FROM schema_migrations"), "14");
  EXPECT_EQ(one(c, "SELECT count(*) FROM sqlite_master WHERE name = 'wellbeing_settings_new'"), "0");
  // The old limit on the interval still refuses 5 minutes, which shows that version 15 was undone.
  // The same update goes through after the retry below.
  EXPECT_NE(exec_error(c, "UPDATE wellbeing_settings SET interval_minutes = 5 WHERE kind = 'move'"), "");

  // With a setting other than the 2 (FULL) seen above, the retry shows that the connection gets
  // back the value it had, here 0, and not a fixed one.
  exec(c, "PRAGMA synchronous = OFF");
  ASSERT_TRUE(migrate(c));
  EXPECT_EQ(one(c, "PRAGMA synchronous"), "0");
  EXPECT_EQ(one(c, "SELECT max(version) FROM schema_migrations"), "19");
  exec(c, "UPDATE wellbeing_settings SET interval_minutes = 5 WHERE kind = 'move'");
  EXPECT_EQ(one(c, "SELECT id FROM wellbeing_events"), "w1");
}

TEST(Migrations, TablesWithoutARecordFailAtVersionOne) {
  auto c = sql::Connection::open_memory();
  ASSERT_TRUE(c);
  exec(*c, "CREATE TABLE reminders (id TEXT PRIMARY KEY)");
  auto r = migrate(*c);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "database error: table reminders already exists");
  // The failed version must leave no record, but the record table itself has to exist for this
  // query to run. COALESCE turns the NULL of an empty table into 0.
  EXPECT_EQ(one(*c, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations"), "0");
}

// A version above 19 means the file was last used by a newer program. Running the migrations
// succeeds without changing the schema, and the sixteen records are the fifteen built-in ones plus
// the row added here.
TEST(Migrations, ANewerFileIsLeftAlone) {
  auto c = open_latest();
  exec(c, "INSERT INTO schema_migrations VALUES (25, '2030-01-01T00:00:00.000Z')");
  auto before = schema(c);
  ASSERT_TRUE(migrate(c));
  EXPECT_EQ(schema(c), before);
  EXPECT_EQ(one(c, "SELECT count(*) FROM schema_migrations"), "16");
}

TEST(Migrations, DataCarriedAcrossVersions) {
  const std::string at = "'2025-03-04T05:06:07.000Z'", later = "'2025-03-05T08:00:00.000Z'";
  auto c = open_at(9);  // version 11: calendar tables gone, tasks have days, notes are plain
  exec(c, "INSERT INTO notes (id, text, created_at, updated_at) VALUES ('n1', 'hello', " + at + ", " + later + ")");
  ASSERT_TRUE(migrate(c));
  // The new edited_at column takes the note's last update, not its creation: the result is the 5
  // March value. Title, color and version get their defaults.
  EXPECT_EQ(one(c, "SELECT text, title, color, version, edited_at FROM notes"),
            "hello||plain|1|2025-03-05T08:00:00.000Z");

  auto d = open_at(6);  // version 7
  exec(d, "INSERT INTO work_tasks (id, text, completed, created_at, updated_at) VALUES "
          "('a', 'open', 0, " + at + ", " + later + "), ('b', 'done', 1, " + at + ", " + later + ")");
  // These tables are made by hand, with events referring to connections, so the migrations have to
  // remove both despite the reference.
  exec(d, "CREATE TABLE calendar_connections (id TEXT PRIMARY KEY); "
          "CREATE TABLE calendar_events (id TEXT PRIMARY KEY, connection_id TEXT REFERENCES calendar_connections(id))");
  ASSERT_TRUE(migrate(d));
  // Dates are compared inside SQLite in local time, so the result does not depend on the machine's
  // time zone. The open task "a" has no completed_on, which makes its last comparison NULL; "b"
  // takes the local day of its last update.
  EXPECT_EQ(rows(d, "SELECT id, created_day = date(created_at, 'localtime'), completed_on IS NULL, "
                    "completed_on = date(updated_at, 'localtime') FROM work_tasks ORDER BY id"),
            (std::vector<std::string>{"a|1|1|NULL", "b|1|0|1"}));
  EXPECT_EQ(one(d, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'calendar%'"), "0");
}

TEST(Migrations, WellbeingHistorySurvivesTheRebuilds) {
  auto c = open_at(1);
  exec(c, "INSERT INTO wellbeing_events (id, kind, shown_at, choice, created_at, updated_at) VALUES "
          "('w1', 'eyes', '2024-01-01T00:00:00.000Z', 'done', '2024-01-01T00:00:00.000Z', "
          "'2024-01-01T00:00:00.000Z')");
  auto ids_before = rows(c, "SELECT id, kind FROM wellbeing_settings ORDER BY id");
  ASSERT_TRUE(migrate(c));
  EXPECT_EQ(one(c, "SELECT id, kind, choice, pending_cleared_at FROM wellbeing_events"), "w1|eyes|done|NULL");
  // Rebuilds the "id|kind" text that rows() returned before the migrations. Exactly one match
  // means the setting kept its id and the id stayed with its kind.
  for (const auto& row : ids_before)
    EXPECT_EQ(one(c, "SELECT count(*) FROM wellbeing_settings WHERE id || '|' || kind = '" + row + "'"), "1");
  // The rebuilt table must also take a stretch event.
  exec(c, "INSERT INTO wellbeing_events (id, kind, shown_at, created_at, updated_at) VALUES "
          "('w2', 'stretch', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')");
}

}  // namespace
}  // namespace nilora
