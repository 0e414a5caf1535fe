// End-to-end checks of nilora-harness: the program's start-up on a real file,
// driven over its JSON-lines protocol as outside tests drive it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "storage/database.h"
#include "storage/migrations.h"
#include "storage/sqlite.h"
#include "support/harness_runner.h"

namespace nilora {
namespace {

namespace fs = std::filesystem;

using Outcome = testing::HarnessRun;

// Gives each test its own folder tree under a fresh id, so runs cannot meet each other's files.
// The fixture does not create the data folder: unless a test prepares it, the program has to make
// it. A test usually runs the harness to its end and then reads the database file through query.
class HarnessTest : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("nilora-harness-test-" + new_id());
  fs::path data = root / "app" / "data";

  // This also runs after a failed assertion, and remove_all accepts a root that was never created,
  // as when a run is refused for its arguments.
  void TearDown() override { fs::remove_all(root); }

  // `extra` holds further arguments, apart by spaces.
  Outcome run(const std::vector<std::string>& lines, const std::string& extra = "--now 2025-01-06T09:00:00") {
    // The data folder is added as one argument, whatever its path holds, while the further words
    // are split at blanks, so none of them can contain a space itself.
    std::vector<std::string> args = {"--data-dir", data.string()};
    std::istringstream words(extra);
    for (std::string w; words >> w;) args.push_back(w);
    return testing::run_harness(root, args, lines);
  }

  // Opens its own connection to the file and returns the whole result as one text, with "|"
  // between columns and a line break between rows, so one comparison covers several values. A
  // failing step ends the loop just as the last row does.
  std::string query(const std::string& sql) {
    auto c = sql::Connection::open(data / "quillmate.sqlite3");
    EXPECT_TRUE(c);
    auto st = c->prepare(sql);
    EXPECT_TRUE(st) << sql;
    if (!st) return {};
    std::string all;
    while (st->step().value_or(false)) {
      if (!all.empty()) all += "\n";
      for (int i = 0; i < st->column_count(); ++i) all += (i ? "|" : "") + st->text(i);
    }
    return all;
  }
};

TEST_F(HarnessTest, FirstStartAndTheProtocol) {
  // The 21 lines sent get 20 answers, because the empty line is passed over in silence. From there
  // on an answer stands one place before its request. An empty object does get an answer, the same
  // one as an array.
  Outcome r = run({
      R"({"call":"db_status","args":{}})",
      R"({"call":"db_status"})",
      R"({"call":"db_status","args":{"extra":1}})",
      R"({"call":"DB_STATUS","args":{}})",
      R"({"call":"db_status ","args":{}})",
      R"({"commands":true})",
      R"({"call":5})",
      "not json",
      "[1,2]",
      "{}",
      "",
      R"({"unknown":1})",
      R"({"tick":true})",
      R"({"clock":"2025-01-07T10:30:00"})",
      R"({"clock":"2025-02-30T10:30:00"})",
      R"({"advance":90})",
      R"({"advance":-1})",
      R"({"context":{"idleSeconds":30,"micInUse":true}})",
      R"({"context":{"busy":"yes"}})",
      R"({"context":{"sleepy":true}})",
      R"({"windows":true})",
  });
  // Refused requests do not count against the run: the status is 0 although about half of the
  // answers are errors.
  EXPECT_EQ(r.status, 0) << r.err;
  // The first three answers agree because missing arguments mean the same as empty ones and extra
  // keys do no harm. Command names are matched exactly: a change of case or a trailing blank makes
  // an unknown command, and the blank is kept in the answer.
  const std::vector<std::string> want = {
      R"({"ok":{"schemaVersion":19}})",
      R"({"ok":{"schemaVersion":19}})",
      R"({"ok":{"schemaVersion":19}})",
      R"({"error":"command DB_STATUS not found"})",
      R"({"error":"command db_status  not found"})",
      R"({"ok":["db_status"]})",
      R"({"error":"call must name a command as a string"})",
      R"({"error":"not a JSON line"})",
      R"({"error":"expected one JSON object per line"})",
      R"({"error":"expected one JSON object per line"})",
      R"({"error":"unknown request: expected call, clock, advance, context, tick, windows or commands"})",
      R"({"ok":{"sleepSeconds":60}})",
      R"({"ok":null})",
      R"({"error":"clock must be a text YYYY-MM-DDTHH:MM:SS"})",
      R"({"ok":null})",
      R"({"error":"advance must be a number of seconds, not negative"})",
      R"({"ok":null})",
      R"({"error":"busy must be true or false"})",
      R"({"error":"unknown context key sleepy"})",
      R"({"ok":{"opened":[],"pet":{"frames":0,"moves":1,"position":{"x":1624,"y":698},"size":{"height":340,"width":280},"visible":false},"sounds":[],"stickies":[],"windows":{"pet":false}}})",
  };
  // db_status is the one command of the core itself; features add theirs.
  std::vector<std::string> got = r.out;
  // The sixth answer lists the commands and grows with the features built in. It is replaced by a
  // fixed text so the rest can be compared as a whole, and the real list is then checked for
  // db_status alone.
  if (got.size() > 5 && got[5].starts_with(R"({"ok":[)")) got[5] = R"({"ok":["db_status"]})";
  EXPECT_EQ(got, want);
  EXPECT_TRUE(r.out.size() > 5 && r.out[5].find("\"db_status\"") != std::string::npos);

  EXPECT_TRUE(fs::exists(data / "quillmate.sqlite3"));
  // The record holds 15 rows while the schema version is 19, so the version must not be worked out
  // by counting rows.
  EXPECT_EQ(query("SELECT count(*) FROM schema_migrations"), "15");
  EXPECT_EQ(query("PRAGMA journal_mode"), "wal");
  // SQLite gives comparisons as 1 or 0, so the fourth column shows that both stamps are equal. The
  // clock was moved to the 7th after the run's one tick, and the row still carries the 6th.
  EXPECT_EQ(query("SELECT first_day_local, last_seen_local, days_together, created_at = updated_at, length(id) "
                  "FROM pet_progress"),
            "2025-01-06|2025-01-06|1|1|32");
}

TEST_F(HarnessTest, TheProfileRowIsMadeOnceAtTheFakeClocksTime) {
  // The offset is in minutes: 330 puts local time 5 hours 30 ahead of UTC. Half past midnight on
  // the 6th is therefore 19:00 on the 5th in UTC, and the row must keep the local day beside the
  // UTC stamp.
  Outcome first = run({}, "--now 2025-01-06T00:30:00 --utc-offset 330");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(query("SELECT first_day_local, created_at FROM pet_progress"), "2025-01-06|2025-01-05T19:00:00.000Z");
  // A start weeks later finds the row and must leave it alone. A second row or a moved first day
  // would lose the count of days together.
  Outcome second = run({R"({"call":"db_status"})"}, "--now 2025-02-01T12:00:00");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(query("SELECT count(*), first_day_local FROM pet_progress"), "1|2025-01-06");
  // A profile row that only carries a delete mark does not count.
  {
    auto c = sql::Connection::open(data / "quillmate.sqlite3");
    ASSERT_TRUE(c->exec_batch("UPDATE pet_progress SET deleted_at = '2030-01-01T00:00:00.000Z'"));
  }
  // The mark is dated 2030, after this run's clock, yet the row already counts as gone: having a
  // mark is enough, whatever its date. Start-up therefore makes a new profile row.
  Outcome third = run({}, "--now 2025-03-01T12:00:00");
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(query("SELECT count(*) FROM pet_progress WHERE deleted_at IS NULL"), "1");
}

TEST_F(HarnessTest, UnusableFilesStopStartUpWithTheirError) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> prepare;
    const char* error_start;
  };
  const std::vector<Case> cases = {
      {"data folder is a file",
       [](const fs::path& d) {
         // Only the parent is created, because the data folder's own name must be taken by a plain
         // file for the case to work.
         fs::create_directories(d.parent_path());
         std::ofstream(d) << "x";
       },
       "Failed to setup app: file error: "},
      {"database is a folder", [](const fs::path& d) { fs::create_directories(d / "quillmate.sqlite3"); },
       "Failed to setup app: database error: "},
      {"database is not a database",
       [](const fs::path& d) {
         fs::create_directories(d);
         // The file is long enough to hold a database header but does not contain one, so SQLite
         // rejects the content and not the size.
         std::ofstream(d / "quillmate.sqlite3") << std::string(4096, 'z');
       },
       "Failed to setup app: database error: file is not a database"},
      {"tables without a migration record",
       [](const fs::path& d) {
         fs::create_directories(d);
         // With no migration record, the migrations start from the first one and run into the
         // table that is already there. Start-up has to stop rather than adopt the table.
         auto c = sql::Connection::open(d / "quillmate.sqlite3");
         ASSERT_TRUE(c->exec_batch("CREATE TABLE reminders (id TEXT PRIMARY KEY)"));
       },
       "Failed to setup app: database error: table reminders already exists"},
  };
  for (const Case& c : cases) {
    // The cases share one root, so what the previous one left behind has to go before the next is
    // prepared.
    fs::remove_all(root);
    c.prepare(data);
    Outcome r = run({R"({"call":"db_status"})"});
    // Status 1 stands for a start-up that failed, with nothing answered on the output. Refused
    // command lines end with 2 instead.
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_TRUE(r.out.empty()) << c.what;
    EXPECT_TRUE(r.err.starts_with(c.error_start)) << c.what << ": " << r.err;
  }
}

TEST_F(HarnessTest, StartUpPurgesAndGoesOnWhenThePurgeFails) {
  fs::create_directories(data);
  {
    // The file is made and migrated before the program first runs, so start-up meets a database
    // that already holds a deleted row. The inner block closes this connection before the harness
    // opens the file.
    auto c = open_database(data);
    ASSERT_TRUE(c);
    ASSERT_TRUE(run_migrations(*c));
    const char* stamp = "'2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z'";
    // The delete mark bears the same day as the run's clock, and the row must still be gone
    // afterwards: the purge grants no days of grace.
    ASSERT_TRUE(c->exec_batch(std::string("INSERT INTO leave_days (id, day_local, created_at, updated_at, "
                                          "deleted_at) VALUES ('d1', '2024-01-01', ") +
                              stamp + ", '2025-01-06T08:59:00.000Z')"));
  }
  Outcome ok = run({R"({"call":"db_status"})"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(query("SELECT count(*) FROM leave_days"), "0");

  {
    auto c = open_database(data);
    const char* stamp = "'2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z'";
    // The link row is not deleted but points at a deleted tag, so removing the tag breaks the
    // foreign key and the purge fails. The leave day d2 has no such tie and could be purged by
    // itself, as d1 was.
    ASSERT_TRUE(c->exec_batch(
        std::string("INSERT INTO notes (id, text, created_at, updated_at) VALUES ('n', 'x', ") + stamp + ");" +
        "INSERT INTO tags (id, name, created_at, updated_at, deleted_at) VALUES ('t', 'x', " + stamp +
        ", '2024-02-01T00:00:00.000Z');" + "INSERT INTO note_tags (id, note_id, tag_id, created_at, updated_at) "
        "VALUES ('l', 'n', 't', " + stamp + ");" +
        "INSERT INTO leave_days (id, day_local, created_at, updated_at, deleted_at) VALUES ('d2', '2024-01-02', " +
        stamp + ", '2024-02-01T00:00:00.000Z')"));
  }
  Outcome failed = run({R"({"call":"db_status"})"});
  EXPECT_EQ(failed.status, 0);
  EXPECT_EQ(failed.err, "cleanup skipped: database error: FOREIGN KEY constraint failed\n");
  EXPECT_EQ(failed.out, std::vector<std::string>{R"({"ok":{"schemaVersion":19}})"});
  // The refused tag keeps d2 in place as well, so a purge that fails part of the way must not
  // leave its other deletions behind.
  EXPECT_EQ(query("SELECT count(*) FROM leave_days"), "1");
  EXPECT_EQ(query("SELECT count(*) FROM pet_progress"), "1");
}

TEST_F(HarnessTest, HostileLinesGetAnErrorAndTheHarnessGoesOn) {
  // A reader that calls itself once per level could run out of stack on 100,000 of them, so the
  // limit of 128 has to apply before the line is read that way.
  std::string deep = R"({"call":"db_status","args":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  Outcome r = run({
      deep,
      R"({"advance":1e400})",
      R"({"call":"db_status","args":{"a":"\udc00"}})",
      "\xff\xfe",
      R"({"advance":99999999999999999999999})",
      R"({"clock":"9999-12-31T23:59:59"})",
      R"({"call":"db_status"})",
  });
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.size(), 7u);
  EXPECT_EQ(r.out[0], R"({"error":"a line may nest at most 128 levels"})");
  // Answer 5 belongs to the last second of the year 9999, which is a valid clock time and is
  // accepted. The others are refused: a number beyond the range of a double, half a surrogate
  // pair, bytes that are not UTF-8 and an advance too large to use.
  for (int i = 1; i < 6; ++i) EXPECT_TRUE(r.out[i].starts_with(i == 5 ? R"({"ok")" : R"({"error")")) << r.out[i];
  // An ordinary call at the end shows that the earlier lines left the program working and the
  // answers still in step with the requests.
  EXPECT_EQ(r.out[6], R"({"ok":{"schemaVersion":19}})");
}

TEST_F(HarnessTest, BadCommandLinesAreRefused) {
  // The four cases are a day that does not exist, as 2025 is no leap year, an offset that is no
  // number, an unknown option and an option without its value.
  for (const char* extra : {"--now 2025-02-29T00:00:00", "--utc-offset abc", "--bogus", "--now"}) {
    Outcome r = run({}, extra);
    EXPECT_EQ(r.status, 2) << extra;
  }
}

}  // namespace
}  // namespace nilora
