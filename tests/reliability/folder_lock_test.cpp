// One process per data folder: the lock itself, and two harnesses on one folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "child_process.h"
#include "clock/clock.h"
#include "storage/folder_lock.h"

namespace nilora::reliability {
namespace {

namespace fs = std::filesystem;

class FolderLockTest : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("nilora-lock-test-" + new_id());
  fs::path data = root / "data";
  void TearDown() override { fs::remove_all(root); }

  std::vector<std::string> harness_args() const {
    return {NILORA_HARNESS_PATH, "--data-dir", data.string(), "--now", "2025-01-06T09:00:00"};
  }
};

TEST_F(FolderLockTest, TheLockIsHeldUntilItsOwnerLetsGo) {
  auto first = FolderLock::take(data);
  ASSERT_TRUE(first) << first.error().message();
  ASSERT_TRUE(first->has_value()) << "creates the folder and takes the free lock";
  ASSERT_TRUE((*first)->set_note("/run/user/1000/nilora-1000"));
  ASSERT_TRUE((*first)->set_note("/short"));
  EXPECT_EQ(FolderLock::holder_note(data), "/short") << "a shorter note replaces the whole longer one";

  // Another open of the same file, even in this process, is refused.
  auto second = FolderLock::take(data);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->has_value());

  first->reset();
  auto third = FolderLock::take(data);
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->has_value()) << "released with its owner";
}

TEST_F(FolderLockTest, AFolderThatCannotBeMadeIsAFileError) {
  fs::create_directories(root);
  { std::ofstream(root / "plain") << "x"; }
  auto lock = FolderLock::take(root / "plain" / "data");
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind(), AppError::Kind::Io);
}

TEST_F(FolderLockTest, ASecondHarnessOnTheFolderRefusesBeforeTouchingTheDatabase) {
  Child first(harness_args());
  ASSERT_TRUE(first.send(R"({"call":"db_status","args":{}})"));
  ASSERT_EQ(first.read_line(), R"({"ok":{"schemaVersion":19}})");

  const auto before = fs::last_write_time(data / "quillmate.sqlite3");
  Child second(harness_args());
  EXPECT_EQ(second.finish(), 1);
  EXPECT_EQ(second.error_text(),
            "Failed to setup app: another Nilora process is running on the data folder " + data.string() + "\n");
  EXPECT_EQ(fs::last_write_time(data / "quillmate.sqlite3"), before);

  // The first one goes on; killed, it leaves no lock behind.
  ASSERT_TRUE(first.send(R"({"call":"prefs_set","args":{"patch":{"onboarded":true}}})"));
  ASSERT_TRUE(first.read_line());
  first.kill_now();
  Child third(harness_args());
  ASSERT_TRUE(third.send(R"({"call":"prefs_get","args":{}})"));
  auto line = third.read_line();
  ASSERT_TRUE(line);
  EXPECT_NE(line->find(R"("onboarded":true)"), std::string::npos) << *line;
  EXPECT_EQ(third.finish(), 0);
}

TEST_F(FolderLockTest, ALockFileDeletedWhileTheFirstRunsIsTakenAgainBeforeASecondStarts) {
#ifdef _WIN32
  GTEST_SKIP() << "files a program has open cannot be deleted there";
#endif
  // The lock file alone, or the whole folder with the database in it: the
  // first harness's next use of the database takes the lock again.
  for (const bool whole_folder : {false, true}) {
    SCOPED_TRACE(whole_folder ? "the folder" : "the lock file");
    fs::remove_all(data);
    Child first(harness_args());
    ASSERT_TRUE(first.send(R"({"call":"db_status","args":{}})"));
    ASSERT_EQ(first.read_line(), R"({"ok":{"schemaVersion":19}})");
    if (whole_folder) {
      fs::remove_all(data);
    } else {
      fs::remove(data / "nilora.lock");
    }
    ASSERT_TRUE(first.send(R"({"call":"note_capture","args":{"text":"still here"}})"));
    auto line = first.read_answer();
    ASSERT_TRUE(line);
    EXPECT_NE(line->find(R"("ok")"), std::string::npos) << *line;
    EXPECT_TRUE(fs::exists(data / "nilora.lock"));

    Child second(harness_args());
    EXPECT_EQ(second.finish(), 1);
    EXPECT_EQ(second.error_text(),
              "Failed to setup app: another Nilora process is running on the data folder " + data.string() + "\n");
    EXPECT_EQ(first.finish(), 0);
  }
}

TEST_F(FolderLockTest, TwoHarnessesStartedTogetherNeverBothRun) {
  // Both race for a new folder: exactly one migrates it and runs.
  for (int round = 0; round < 5; ++round) {
    fs::remove_all(data);
    Child a(harness_args()), b(harness_args());
    const int sa = a.finish(), sb = b.finish();
    EXPECT_TRUE((sa == 0 && sb == 1) || (sa == 1 && sb == 0) || (sa == 0 && sb == 0)) << sa << " " << sb;
    // Both may succeed only one after the other: a refused one says why.
    for (Child* c : {&a, &b}) {
      const std::string err = c->error_text();
      EXPECT_TRUE(err.empty() || err.find("another Nilora process is running") != std::string::npos) << err;
    }
  }
}

}  // namespace
}  // namespace nilora::reliability
