// A full disk: the data folder and the documents folder on a small tmpfs.
// Every write answers an error (never a success), the earlier export and
// backups keep their bytes, and once space is freed the next start finds an
// intact file with everything acknowledged before.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "clock/clock.h"
#include "storage/sqlite.h"
#include "support/file_bytes.h"

namespace nilora::reliability {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::file_bytes;

// Writes until the file system refuses a single byte more.
void fill(const fs::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // Without a buffer, each fwrite reaches the file system at once, so a short count means the disk
  // refused bytes. With one, the refusal could surface only at a later flush.
  std::setvbuf(f, nullptr, _IONBF, 0);
  std::string chunk(1 << 16, 'x');
  // Goes from 65536 down through 32768 and so on to 1, each size repeated until it no longer fits.
  // The large chunks fill quickly and the last ones take what room remains.
  for (size_t size = chunk.size(); size > 0; size /= 2) {
    while (std::fwrite(chunk.data(), 1, size, f) == size) {
    }
    // The refused write sets the stream's error flag, which is cleared before the next smaller
    // size is tried.
    std::clearerr(f);
  }
  std::fclose(f);
}

// Gives each test a private 6 MB tmpfs holding both the data and the documents folder, so filling
// it affects nothing else on the machine. Where mounting is not allowed, the test is skipped.
class FullDisk : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("nilora-full-disk-test-" + new_id());
  // The paths build on one another, so they must stay declared in this order: members are
  // initialised in order of declaration.
  fs::path mnt = root / "disk";
  fs::path data = mnt / "data", docs = mnt / "Documents";
  // TearDown runs after a skipped SetUp too; this keeps it from unmounting what was never mounted.
  bool mounted = false;

  void SetUp() override {
    fs::create_directories(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=6m,mode=0700") != 0) {
      // Read before remove_all, whose own system calls may change errno.
      const std::string why = std::strerror(errno);
      fs::remove_all(root);
      GTEST_SKIP() << "the full-disk test needs to mount a tmpfs (root in CI): " << why;
    }
    mounted = true;
    // Made only after the mount; a folder made earlier would lie hidden beneath it.
    fs::create_directories(docs);
  }
  void TearDown() override {
    // Detaching works even while a process still has files open there, and must come first because
    // a mount point cannot be removed.
    if (mounted) ::umount2(mnt.c_str(), MNT_DETACH);
    fs::remove_all(root);
  }

  std::unique_ptr<Child> start() {
    return std::make_unique<Child>(std::vector<std::string>{NILORA_HARNESS_PATH, "--data-dir", data.string(),
                                                            "--documents-dir", docs.string(), "--now",
                                                            "2025-01-06T09:00:00"});
  }
  static json call(Child& c, const std::string& name, const json& args) { return harness_call(c, name, args); }
  // Maps file names to contents, so comparing two results catches an added, removed or altered
  // backup.
  std::map<std::string, std::string> backups() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(data / "backups")) out[e.path().filename()] = file_bytes(e.path());
    return out;
  }
};

TEST_F(FullDisk, WritesFailAndNothingEarlierIsLost) {
  std::vector<std::string> kept_ids;
  std::string export_path;
  {
    auto first = start();
    for (int i = 0; i < 5; ++i) {
      json r = call(*first, "reminder_create", {{"text", "before the disk filled " + std::to_string(i)}, {"due", "2025-01-07T10:00"}});
      ASSERT_TRUE(r.contains("ok")) << r.dump();
      kept_ids.push_back(r["ok"]["id"]);
    }
    ASSERT_TRUE(call(*first, "prefs_set", {{"patch", {{"onboarded", true}}}}).contains("ok"));
    json e = call(*first, "data_export", json::object());
    ASSERT_TRUE(e.contains("ok")) << e.dump();
    export_path = e["ok"];
    ASSERT_EQ(first->finish(), 0);
  }
  const std::string exported = file_bytes(export_path);
  const auto saved_backups = backups();
  ASSERT_EQ(saved_backups.size(), 1u);

  auto second = start();
  // The answer shows start-up is over before the disk fills, so the failures below come from the
  // calls themselves.
  ASSERT_EQ(call(*second, "db_status", json::object()), json::parse(R"({"ok":{"schemaVersion":19}})"));
  fill(mnt / "filler");

  struct Write {
    const char* name;
    json args;
  };
  // Some ids are used more than once, such as kept_ids[3] in a clear and then in a batch delete.
  // That works because each earlier call is expected to fail and leave its reminder in place.
  const Write writes[] = {
      {"reminder_create", {{"text", "on a full disk"}, {"due", "2025-01-07T10:00"}}},
      {"reminders_create_batch", {{"items", {{{"text", "a"}, {"due", "2025-01-07T10:00"}}, {{"text", "b"}, {"due", "2025-01-07T11:00"}}}}}},
      {"reminder_update", {{"id", kept_ids[0]}, {"text", "changed"}, {"due", "2025-01-08T10:00"}}},
      {"reminder_complete", {{"id", kept_ids[1]}}},
      {"reminder_snooze", {{"id", kept_ids[2]}, {"minutes", 10}}},
      {"reminder_dismiss", {{"id", kept_ids[2]}}},
      {"reminders_clear_list", {{"ids", {kept_ids[3]}}}},
      {"reminder_delete", {{"id", kept_ids[4]}}},
      {"reminders_delete_batch", {{"ids", {kept_ids[3], kept_ids[4]}}}},
      {"prefs_set", {{"patch", {{"onboarded", false}, {"roam", false}}}}},
      {"data_export", json::object()},
      {"data_delete_all", json::object()},
  };
  for (const auto& w : writes) {
    json r = call(*second, w.name, w.args);
    // EXPECT rather than ASSERT, so one wrong answer does not hide the results of the remaining
    // writes.
    EXPECT_TRUE(r.contains("error")) << w.name << " on a full disk answered " << r.dump();
  }
  EXPECT_EQ(file_bytes(export_path), exported);
  EXPECT_EQ(backups(), saved_backups);
  second->finish();

  // Starting while the disk is still full says so, not that the disk failed.
  // (The closed connection gave back its log's room: the disk is filled again.)
  fill(mnt / "filler-2");
  {
    auto full = start();
    const int status = full->finish();
    const std::string said = full->error_text();
    EXPECT_NE(status, 0) << said;
    EXPECT_NE(said.find("Failed to setup app: database error: database or disk is full"), std::string::npos) << said;
  }

  // Both fillers must go, as each holds part of the disk.
  fs::remove(mnt / "filler");
  fs::remove(mnt / "filler-2");
  auto third = start();
  json all = call(*third, "reminders_active", json::object());
  ASSERT_TRUE(all.contains("ok")) << all.dump();
  std::vector<std::string> ids;
  for (const auto& r : all["ok"]) {
    ids.push_back(r["id"]);
    // The prefix rejects the refused update's "changed" as well as the texts of the refused
    // creates; the status check rejects a completion or dismissal that took effect.
    EXPECT_TRUE(r["text"].get<std::string>().starts_with("before the disk filled")) << r.dump();
    EXPECT_EQ(r["status"], "active");
  }
  // Both lists are sorted because the order of the answer is not under test. Equality then rules
  // out a lost reminder as well as an extra one.
  std::sort(ids.begin(), ids.end());
  std::sort(kept_ids.begin(), kept_ids.end());
  EXPECT_EQ(ids, kept_ids);
  // Set to true before the disk filled; the refused prefs_set tried to make it false.
  EXPECT_EQ(call(*third, "prefs_get", json::object())["ok"]["onboarded"], true);
  EXPECT_EQ(third->finish(), 0);

  auto c = sql::Connection::open(data / "quillmate.sqlite3");
  ASSERT_TRUE(c);
  // SQLite answers a single row, "ok", when it finds no damage, and otherwise rows describing the
  // problems, so the first row decides.
  auto st = c->prepare("PRAGMA integrity_check");
  ASSERT_TRUE(st && st->step().value_or(false));
  EXPECT_EQ(st->text(0), "ok");
}

}  // namespace
}  // namespace nilora::reliability
