// The database file deleted or moved away while the program runs: the
// program still has it open and notices at its next use, writes it back at
// its path from the open connection and says so once; every note from before
// and every write acknowledged afterwards is there at the next start. Where
// something else took the path (a file moved there, a folder, a copy written
// over the file in place), that is left as it is and the program's own
// database is kept beside it under a name of its own, never over another.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "clock/clock.h"
#include "storage/sqlite.h"
#include "storage/system_files.h"

namespace nilora::reliability {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class DatabaseFile : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("nilora-moved-db-test-" + new_id());
  fs::path data = root / "data";
  fs::path file = data / "quillmate.sqlite3";

  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "a file a program has open cannot be deleted or moved away there";
#endif
  }
  void TearDown() override { fs::remove_all(root); }

  std::unique_ptr<Child> start() {
    return std::make_unique<Child>(
        std::vector<std::string>{NILORA_HARNESS_PATH, "--data-dir", data.string(), "--now", "2025-01-06T09:00:00"});
  }
  static json call(Child& c, const std::string& name, const json& args) { return harness_call(c, name, args); }
  static std::string capture(Child& c, const std::string& text) {
    json r = call(c, "note_capture", {{"text", text}});
    EXPECT_TRUE(r.contains("ok")) << r.dump();
    return r.contains("ok") ? r["ok"]["id"].get<std::string>() : "";
  }
  static std::set<std::string> note_ids(Child& c) {
    json listed = call(c, "notes_list", {{"query", json::object()}});
    EXPECT_TRUE(listed.contains("ok")) << listed.dump();
    std::set<std::string> ids;
    if (listed.contains("ok"))
      for (const auto& n : listed["ok"]["notes"]) ids.insert(n["id"].get<std::string>());
    return ids;
  }
  static std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The ids of the notes in a database file, read from a copy elsewhere.
  std::set<std::string> notes_in(const fs::path& db) {
    const fs::path copy = root / ("read-" + new_id()) / "copy.sqlite3";
    fs::create_directories(copy.parent_path());
    fs::copy_file(db, copy);
    std::set<std::string> ids;
    auto c = sql::Connection::open(copy);
    EXPECT_TRUE(c) << db;
    if (!c) return ids;
    auto st = c->prepare("SELECT id FROM notes");
    EXPECT_TRUE(st) << db;
    while (st && st->step().value_or(false)) ids.insert(st->text(0));
    return ids;
  }
  // A database of the user's own, in rollback mode, with one table.
  std::string users_own_file(const fs::path& at) {
    fs::create_directories(at.parent_path());
    {
      auto c = sql::Connection::open(at);
      EXPECT_TRUE(c);
      EXPECT_TRUE(c->exec_batch("CREATE TABLE mine (word TEXT); INSERT INTO mine VALUES ('theirs');"));
    }
    return bytes_of(at);
  }
  // Polls until `done` holds or 20 s have passed; answers the last look.
  static bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  static constexpr const char* kReplaced =
      "Something else was put where the data file was while Nilora was running; it is left as it is, so nothing "
      "more can be saved until Nilora starts again";
  fs::path kept = data / "quillmate.sqlite3.restoring";
};

class MovedDatabase : public DatabaseFile, public ::testing::WithParamInterface<const char*> {};

TEST_P(MovedDatabase, EveryEarlierNoteAndEveryLaterAcknowledgedWriteIsKept) {
  const std::string how = GetParam();
  std::set<std::string> acknowledged;
  std::string said;
  {
    auto running = start();
    for (int i = 0; i < 3; ++i) acknowledged.insert(capture(*running, "before " + std::to_string(i)));
    if (how == "deleted") {
      fs::remove(file);
    } else {
      fs::create_directories(root / "elsewhere");
      fs::rename(file, root / "elsewhere" / "moved.sqlite3");
    }
    for (int i = 0; i < 3; ++i) acknowledged.insert(capture(*running, "after " + std::to_string(i)));
    ASSERT_EQ(running->finish(), 0);
    said = running->error_text();
  }
  // Said once, however many writes followed.
  const std::string notice = "was deleted or moved away; written back from the open connection";
  const auto first = said.find(notice);
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find(notice, first + 1), std::string::npos) << said;

  auto again = start();
  json listed = call(*again, "notes_list", {{"query", json::object()}});
  ASSERT_TRUE(listed.contains("ok")) << listed.dump();
  std::set<std::string> kept;
  for (const auto& n : listed["ok"]["notes"]) kept.insert(n["id"].get<std::string>());
  EXPECT_EQ(kept, acknowledged);
  EXPECT_EQ(again->finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(DeletedOrMoved, MovedDatabase, ::testing::Values("deleted", "moved"));

TEST_F(DatabaseFile, WhereItCannotBeWrittenBackEveryLaterWriteIsRefusedWithASentence) {
  auto running = start();
  capture(*running, "before");
  // The folder gone, and a file where it was: nothing can be written there.
  fs::remove_all(data);
  { std::ofstream(data) << "not a folder"; }
  for (int i = 0; i < 2; ++i) {
    json r = call(*running, "note_capture", {{"text", "after"}});
    EXPECT_EQ(r, (json{{"error", "The data file was removed while Nilora was running and could not be put back, so "
                                 "nothing more can be saved"}}));
  }
  running->finish();
  const std::string said = running->error_text();
  EXPECT_NE(said.find("could not be written back"), std::string::npos) << said;
}

TEST_F(DatabaseFile, AFileMovedIntoPlaceIsKeptAndTheRunsOwnDatabaseIsKeptBesideIt) {
  // The user's own database, made by another run in another folder.
  const fs::path theirs = root / "theirs";
  std::set<std::string> their_notes;
  {
    Child other({NILORA_HARNESS_PATH, "--data-dir", theirs.string(), "--now", "2025-01-06T09:00:00"});
    their_notes.insert(capture(other, "a note of the restored copy"));
    ASSERT_EQ(other.finish(), 0);
  }
  std::set<std::string> acknowledged;
  std::string said;
  std::string placed;
  {
    auto running = start();
    for (int i = 0; i < 3; ++i) acknowledged.insert(capture(*running, "before " + std::to_string(i)));
    // The user moves it into place, as a file manager's move does.
    placed = bytes_of(theirs / "quillmate.sqlite3");
    fs::rename(theirs / "quillmate.sqlite3", file);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(call(*running, "note_capture", {{"text", "after"}}), (json{{"error", kReplaced}}));
    EXPECT_EQ(running->finish(), 0);
    said = running->error_text();
  }
  EXPECT_TRUE(bytes_of(file) == placed) << "the user's file, byte for byte";
  EXPECT_NE(said.find("was replaced by another file while the program ran; that is left as it is, and this run's "
                      "database is kept in " + kept.string() + "\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("written back"), std::string::npos) << said;

  // The kept copy holds every acknowledged note.
  const fs::path elsewhere = root / "elsewhere";
  fs::create_directories(elsewhere);
  fs::copy_file(kept, elsewhere / "quillmate.sqlite3");
  {
    Child other({NILORA_HARNESS_PATH, "--data-dir", elsewhere.string(), "--now", "2025-01-06T09:00:00"});
    EXPECT_EQ(note_ids(other), acknowledged);
    EXPECT_EQ(other.finish(), 0);
  }
  // The next start uses the user's file and says where the kept one is.
  auto again = start();
  EXPECT_EQ(note_ids(*again), their_notes);
  EXPECT_EQ(again->finish(), 0);
  EXPECT_NE(again->error_text().find("a database kept by an earlier run is in " + kept.string()), std::string::npos);
  EXPECT_TRUE(fs::exists(kept));
}

TEST_F(DatabaseFile, AFolderAtThePathKeepsTheRunsDatabaseUntilThePathIsFreeAgain) {
  std::set<std::string> acknowledged;
  {
    auto running = start();
    for (int i = 0; i < 3; ++i) acknowledged.insert(capture(*running, "before " + std::to_string(i)));
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_EQ(call(*running, "note_capture", {{"text", "after"}}), (json{{"error", kReplaced}}));
    EXPECT_EQ(running->finish(), 0);
    const std::string said = running->error_text();
    EXPECT_NE(said.find("was replaced by a folder while the program ran; that is left as it is, and this run's "
                        "database is kept in " + kept.string() + "\n"),
              std::string::npos)
        << said;
  }
  {
    // Still blocked: the start fails, and says where the data is.
    auto blocked = start();
    EXPECT_EQ(blocked->finish(), 1);
    EXPECT_NE(blocked->error_text().find("a database kept by an earlier run is in " + kept.string()),
              std::string::npos)
        << blocked->error_text();
  }
  fs::remove(file);
  auto again = start();
  EXPECT_EQ(note_ids(*again), acknowledged);
  EXPECT_EQ(again->finish(), 0);
  EXPECT_NE(again->error_text().find("the database kept by an earlier run in " + kept.string() +
                                     " was put in place at " + file.string()),
            std::string::npos)
      << again->error_text();
  EXPECT_FALSE(fs::exists(kept));
}

TEST_F(DatabaseFile, TwoRunsWithAKeptCopyAndASecondWriteBackKeepBothSessionsWords) {
  // Run 1: the user moves a file over the live database; run 1's words are kept.
  std::set<std::string> first_run;
  {
    auto running = start();
    for (int i = 0; i < 3; ++i) first_run.insert(capture(*running, "run one " + std::to_string(i)));
    users_own_file(root / "theirs" / "quillmate.sqlite3");
    fs::rename(root / "theirs" / "quillmate.sqlite3", file);
    EXPECT_EQ(call(*running, "note_capture", {{"text", "refused"}}), (json{{"error", kReplaced}}));
    ASSERT_EQ(running->finish(), 0);
  }
  ASSERT_EQ(notes_in(kept), first_run);
  // Run 2 starts on the user's file, which is then deleted: run 2 writes its
  // own database back, by way of a kept copy of its own.
  std::set<std::string> second_run;
  {
    auto running = start();
    second_run.insert(capture(*running, "run two before"));
    fs::remove(file);
    second_run.insert(capture(*running, "run two after"));
    ASSERT_EQ(running->finish(), 0);
    const std::string said = running->error_text();
    EXPECT_NE(said.find("a database kept by an earlier run is in " + kept.string()), std::string::npos) << said;
    EXPECT_NE(said.find("written back from the open connection"), std::string::npos) << said;
  }
  EXPECT_EQ(notes_in(kept), first_run) << "run 1's kept database is never replaced";
  EXPECT_EQ(notes_in(file), second_run);
  // Every kept database is named at the next start.
  auto again = start();
  EXPECT_EQ(note_ids(*again), second_run);
  EXPECT_EQ(again->finish(), 0);
  EXPECT_NE(again->error_text().find("a database kept by an earlier run is in " + kept.string()), std::string::npos);
}

TEST_F(DatabaseFile, EveryKeptDatabaseHasANameOfItsOwnAndAStartNamesEachAndPutsTheNewestInPlace) {
  std::vector<std::set<std::string>> runs;
  for (int run = 0; run < 2; ++run) {
    auto running = start();
    std::set<std::string> words;
    words.insert(capture(*running, "run " + std::to_string(run)));
    users_own_file(root / ("theirs" + std::to_string(run)) / "quillmate.sqlite3");
    fs::rename(root / ("theirs" + std::to_string(run)) / "quillmate.sqlite3", file);
    EXPECT_EQ(call(*running, "note_capture", {{"text", "refused"}}), (json{{"error", kReplaced}}));
    ASSERT_EQ(running->finish(), 0);
    const fs::path named = run == 0 ? kept : fs::path(kept.string() + "-2");
    EXPECT_NE(running->error_text().find("this run's database is kept in " + named.string() + "\n"),
              std::string::npos)
        << running->error_text();
    runs.push_back(words);
  }
  EXPECT_EQ(notes_in(kept), runs[0]);
  EXPECT_EQ(notes_in(kept.string() + "-2"), runs[1]);
  // With the path free, the newest goes in place and the older one is named.
  fs::remove(file);
  auto again = start();
  EXPECT_EQ(note_ids(*again), runs[1]);
  EXPECT_EQ(again->finish(), 0);
  const std::string said = again->error_text();
  EXPECT_NE(said.find("the database kept by an earlier run in " + kept.string() + "-2 was put in place at " +
                      file.string()),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("a database kept by an earlier run is in " + kept.string() + ";"), std::string::npos) << said;
  EXPECT_EQ(notes_in(kept), runs[0]);
}

TEST_F(DatabaseFile, AFilePutInPlaceWithAReaderOpeningItAtOnceStaysByteForByte) {
  std::set<std::string> acknowledged;
  auto running = start();
  for (int i = 0; i < 5; ++i) acknowledged.insert(capture(*running, "mine " + std::to_string(i)));
  const fs::path theirs = root / "theirs" / "quillmate.sqlite3";
  const std::string placed = users_own_file(theirs);
  fs::rename(theirs, file);
  {
    // A SQLite tool opens the file the moment it is there.
    auto reader = sql::Connection::open(file);
    ASSERT_TRUE(reader);
    auto tables = reader->prepare("SELECT group_concat(name) FROM sqlite_master");
    ASSERT_TRUE(tables && tables->step().value_or(false));
    EXPECT_EQ(tables->text(0), "mine");
  }
  EXPECT_TRUE(bytes_of(file) == placed);
  // Seen without any use of the database: this run's database is kept.
  EXPECT_TRUE(eventually([&] { return fs::exists(kept); })) << "the swap was not noticed";
  EXPECT_EQ(call(*running, "note_capture", {{"text", "after"}}), (json{{"error", kReplaced}}));
  ASSERT_EQ(running->finish(), 0);
  EXPECT_TRUE(bytes_of(file) == placed) << "the user's file, byte for byte";
  EXPECT_EQ(notes_in(kept), acknowledged);
}

TEST_F(DatabaseFile, ALogLeftBesideAFileItDoesNotBelongToIsSetAsideAtStart) {
  {
    auto running = start();
    capture(*running, "before");
    ASSERT_EQ(running->finish(), 0);
  }
  // What a run killed in the middle of a write leaves: a log with frames.
  const fs::path writer_dir = root / "writer";
  fs::create_directories(writer_dir);
  fs::copy_file(file, writer_dir / "quillmate.sqlite3");
  std::string log;
  {
    auto w = sql::Connection::open(writer_dir / "quillmate.sqlite3");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->exec_batch("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                              "DELETE FROM notes; CREATE TABLE from_the_log (x);"));
    log = bytes_of(writer_dir / "quillmate.sqlite3-wal");
    ASSERT_FALSE(log.empty());
    // Copied while the writer still has it, so that its close cannot fold it.
    std::ofstream(root / "log-copy", std::ios::binary) << log;
  }
  // The user's file in the database's place, the log left beside it.
  const std::string placed = users_own_file(root / "theirs" / "quillmate.sqlite3");
  fs::rename(root / "theirs" / "quillmate.sqlite3", file);
  fs::copy_file(root / "log-copy", data / "quillmate.sqlite3-wal", fs::copy_options::overwrite_existing);
  auto again = start();
  json status = call(*again, "db_status", json::object());
  EXPECT_TRUE(status.contains("ok")) << status.dump();
  EXPECT_EQ(again->finish(), 0);
  const std::string said = again->error_text();
  const fs::path aside = data / "quillmate.sqlite3-wal.set-aside";
  EXPECT_NE(said.find("the log beside " + file.string() + " belongs to another database file; it was set aside in " +
                      aside.string()),
            std::string::npos)
      << said;
  EXPECT_TRUE(bytes_of(aside) == log);
  auto c = sql::Connection::open(file);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->query_int64("SELECT count(*) FROM sqlite_master WHERE name = 'from_the_log'").value_or(std::nullopt), 0);
  EXPECT_EQ(c->query_int64("SELECT count(*) FROM mine").value_or(std::nullopt), 1);
}

TEST_F(DatabaseFile, ABackupCopiedOverTheLiveFileIsNoticedBeforeTheNextWriteAndTheFileStaysSound) {
  std::set<std::string> acknowledged;
  auto running = start();
  for (int i = 0; i < 5; ++i) acknowledged.insert(capture(*running, "since the backup " + std::to_string(i)));
  fs::path backup;
  for (const auto& e : fs::directory_iterator(data / "backups"))
    if (e.path().extension() == ".sqlite3") backup = e.path();
  ASSERT_FALSE(backup.empty());
  const std::string restored = bytes_of(backup);
  const auto before = state_of(file);
  ASSERT_TRUE(before);
  {
    // As `cp backups/DAY.sqlite3 quillmate.sqlite3` does: the same file, written anew.
    std::ofstream out(file, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    out << restored;
  }
  ASSERT_TRUE(state_of(file) && state_of(file)->same_file(*before));
  EXPECT_EQ(call(*running, "note_capture", {{"text", "after"}}), (json{{"error", kReplaced}}));
  ASSERT_EQ(running->finish(), 0);
  const std::string said = running->error_text();
  EXPECT_NE(said.find("the database file " + file.string() +
                      " was written over by another program while the program ran; that is left as it is, and this "
                      "run's database is kept in " + kept.string() + "\n"),
            std::string::npos)
      << said;
  EXPECT_TRUE(bytes_of(file) == restored) << "the restored backup, byte for byte";
  EXPECT_EQ(notes_in(kept), acknowledged);
  // Sound: the next start checks it and uses it.
  auto again = start();
  EXPECT_EQ(note_ids(*again), std::set<std::string>{});
  EXPECT_EQ(again->finish(), 0);
}

}  // namespace
}  // namespace nilora::reliability
