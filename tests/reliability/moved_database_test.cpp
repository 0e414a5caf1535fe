// The database file deleted or moved away while the program runs: the
// program still has it open and notices at its next use, writes it back at
// its path from the open connection and says so once; every note from before
// and every write acknowledged afterwards is there at the next start. Where
// something else took the path, that is left as it is and the program's own
// database is kept beside it under a name it gives.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "clock/clock.h"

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
  EXPECT_EQ(bytes_of(file), placed) << "the user's file, byte for byte";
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

}  // namespace
}  // namespace nilora::reliability
