/*
 * Tries backup rotation and the daily copy on real folders. The rotation tests fill a folder with
 * tiny files and compare the names that are left, since the names decide what stays. The daily
 * tests run backup_database on a live database and open the result as a database of its own to see
 * what it holds. The last ones ask for a stop, poison a lock or block the folder, and expect an
 * error as the answer.
 */
#include "storage/backup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "support/test_app.h"

namespace nilora {
namespace {

namespace fs = std::filesystem;

// A directory is listed in no fixed order, so the names are sorted before they are compared.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The stream is a temporary and closes at the end of the statement, so the file is complete on
// return.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

// Asks SQLite for the real local date, because the copy is named after that day and not after a
// fixed test time.
std::string today_of(TestApp& t) {
  auto conn = t.state().db.file.lock_and_check();
  auto st = (*conn)->prepare("SELECT date('now', 'localtime')");
  (void)st->step();
  return st->text(0);
}

// The leading zero keeps text order equal to date order: 09 sorts before 10.
std::string dated(int day) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "quillmate-2026-01-%02d.sqlite3", day);
  return buf;
}

TEST(BackupRotation, KeepsTheSevenNamesThatSortLast) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"seven stay", {dated(1), dated(2), dated(3), dated(4), dated(5), dated(6), dated(7)},
       {dated(1), dated(2), dated(3), dated(4), dated(5), dated(6), dated(7)}},
      {"eight lose the oldest",
       {dated(8), dated(1), dated(2), dated(3), dated(4), dated(5), dated(6), dated(7)},
       {dated(2), dated(3), dated(4), dated(5), dated(6), dated(7), dated(8)}},
      {"a named copy sorts after the dated ones and counts",
       {"quillmate-notes.sqlite3", dated(1), dated(2), dated(3), dated(4), dated(5), dated(6), dated(7)},
       {dated(2), dated(3), dated(4), dated(5), dated(6), dated(7), "quillmate-notes.sqlite3"}},
      {"pending files and other names never count",
       {"quillmate-2026-01-09.pending", "Quillmate-2026-01-00.sqlite3", "quillmate-.sqlite", "notes.txt", dated(1),
        dated(2), dated(3), dated(4), dated(5), dated(6), dated(7)},
       {"Quillmate-2026-01-00.sqlite3", "notes.txt", "quillmate-.sqlite", "quillmate-2026-01-09.pending", dated(1),
        dated(2), dated(3), dated(4), dated(5), dated(6), dated(7)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t{TestApp::OnDisk{}};
    const fs::path folder = t.dir() / "backups";
    fs::create_directories(folder);
    for (const auto& f : c.files) touch(folder / f);
    ASSERT_TRUE(rotate_backups(folder).has_value());
    // The table lists names in reading order, while names_in sorts by bytes and puts the capital Q
    // first.
    auto want = c.left;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names_in(folder), want);
  }
}

TEST(BackupRotation, AFolderUnderABackupNameStopsTheRotation) {
  TestApp t{TestApp::OnDisk{}};
  const fs::path folder = t.dir() / "backups";
  // Nine names match and seven may stay, so dated(1) and dated(2) are due to go. The first is a
  // folder and fails, and dated(2) must then be left alone too.
  fs::create_directories(folder / dated(1));
  for (int d = 2; d <= 9; ++d) touch(folder / dated(d));
  auto r = rotate_backups(folder);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), AppError::Kind::Io);
  EXPECT_EQ(names_in(folder).size(), 9u);  // the names after it stay
}

TEST(DailyBackup, CopiesOnceADayThroughAPendingName) {
  TestApp t{TestApp::OnDisk{}};
  t.exec("INSERT INTO tags (id, name, created_at, updated_at) VALUES ('t1', 'kept', 'x', 'x')");
  const fs::path folder = t.state().paths.data_dir / "backups";
  fs::create_directories(folder);
  const std::string day = today_of(t);
  // A crashed copy's leftovers are never trusted.
  std::ofstream(folder / ("quillmate-" + day + ".pending")) << "garbage from a crash";

  ASSERT_TRUE(backup_database(t.state().db, t.state().paths.data_dir).has_value());
  const fs::path copy = folder / ("quillmate-" + day + ".sqlite3");
  // One name only: the finished copy is there and the old .pending file of the same day is gone.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{copy.filename().string()});
  {
    // Opening the copy and finding the row shows that the garbage did not end up in it. The block
    // closes this connection before the next backup runs.
    auto c = sql::Connection::open(copy);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(*c->query_int64("SELECT count(*) FROM tags WHERE name = 'kept'"), 1);
  }

  // A second run of the same day only rotates.
  t.exec("INSERT INTO tags (id, name, created_at, updated_at) VALUES ('t2', 'later', 'x', 'x')");
  // Seven January names and the copy of today make eight, so the rotation has exactly one to drop,
  // dated(1).
  for (int d = 1; d <= 7; ++d) touch(folder / dated(d));
  ASSERT_TRUE(backup_database(t.state().db, t.state().paths.data_dir).has_value());
  EXPECT_EQ(names_in(folder).size(), 7u) << ::testing::PrintToString(names_in(folder));
  EXPECT_FALSE(fs::exists(folder / dated(1)));
  auto c = sql::Connection::open(copy);
  // t2 was added after the first run, so a count of 1 shows that the second run did not copy
  // again.
  EXPECT_EQ(*c->query_int64("SELECT count(*) FROM tags"), 1);
}

TEST(DailyBackup, TheWayOutStopsTheCopyAndDropsIt) {
  TestApp t{TestApp::OnDisk{}};
  t.exec("INSERT INTO tags (id, name, created_at, updated_at) VALUES ('t1', 'kept', 'x', 'x')");
  const fs::path folder = t.state().paths.data_dir / "backups";
  // Asked for before the copy starts, so the result does not depend on timing.
  t.state().db.ending.request_stop();
  auto r = backup_database(t.state().db, t.state().paths.data_dir);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "file error: the copy was stopped as the program ends");
  // Listing a missing folder would throw, so this also shows that the folder was created before
  // the stop took effect and that no partial copy is left in it.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{});
  // The connection is free again at once.
  EXPECT_TRUE(t.state().db.file.lock_and_check().has_value());
}

// The backup needs two locks, its own and that of the database file. Each is poisoned alone, in a
// separate app, and gives the same answer.
TEST(DailyBackup, PoisonedLocksRefuse) {
  TestApp t{TestApp::OnDisk{}};
  t.state().db.backup.poison();
  EXPECT_EQ(backup_database(t.state().db, t.state().paths.data_dir).error().message(),
            "database is busy after an earlier crash");
  TestApp u{TestApp::OnDisk{}};
  u.state().db.file.poison();
  EXPECT_EQ(backup_database(u.state().db, u.state().paths.data_dir).error().message(),
            "database is busy after an earlier crash");
}

TEST(DailyBackup, UnwritableFolderIsAFileError) {
  TestApp t{TestApp::OnDisk{}};
  touch(t.state().paths.data_dir / "backups");  // a file where the folder belongs
  auto r = backup_database(t.state().db, t.state().paths.data_dir);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().message().starts_with("file error: ")) << r.error().message();
}

}  // namespace
}  // namespace nilora
