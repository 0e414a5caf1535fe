// Damaged database files at start-up: each is refused with the start-up
// failure or started as the migrations allow, and a refused file keeps its
// bytes.

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "child_process.h"
#include "clock/clock.h"
#include "storage/sqlite.h"
#include "support/file_bytes.h"

namespace nilora::reliability {
namespace {

namespace fs = std::filesystem;

using testing::file_bytes;

void write_bytes(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << bytes;
}

struct Started {
  int status;
  std::string first_line;
  std::string err;
};

class DamagedFiles : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("nilora-damaged-test-" + new_id());
  void TearDown() override {
#ifdef _WIN32
    // A read-only file must be made writable to be removed.
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root, ec))
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
#else
    // An immutable file (the read-only case as root) must be freed to be removed.
    std::system(("chattr -R -i '" + root.string() + "' 2>/dev/null").c_str());
#endif
    fs::remove_all(root);
  }

  Started start(const fs::path& data, const std::string& request = R"({"call":"db_status","args":{}})") {
    Child c({NILORA_HARNESS_PATH, "--data-dir", data.string(), "--now", "2025-01-06T09:00:00"});
    c.send(request);
    auto line = c.read_line();
    const int status = c.finish();
    return {status, line.value_or(""), c.error_text()};
  }

  // A healthy file with one reminder in it, closed cleanly (no write-ahead log left).
  std::string healthy_bytes() {
    const fs::path data = root / "healthy";
    Child c({NILORA_HARNESS_PATH, "--data-dir", data.string(), "--now", "2025-01-06T09:00:00"});
    c.send(R"({"call":"reminder_create","args":{"text":"keep me","due":"2025-01-07T10:00"}})");
    EXPECT_TRUE(c.read_line());
    EXPECT_EQ(c.finish(), 0);
    EXPECT_FALSE(fs::exists(data / "quillmate.sqlite3-wal")) << "a clean end folds the log into the file";
    return file_bytes(data / "quillmate.sqlite3");
  }
};

TEST_F(DamagedFiles, EachIsRefusedUntouchedOrStartedAsTheMigrationsAllow) {
  const std::string healthy = healthy_bytes();
  ASSERT_GT(healthy.size(), 8192u);
  std::mt19937 rng(7);
  std::string noise(4096, '\0');
  for (auto& ch : noise) ch = static_cast<char>(rng());

  // A newer program's file: one more version applied than this one knows.
  std::string newer;
  {
    const fs::path data = root / "newer-source";
    fs::create_directories(data);
    write_bytes(data / "quillmate.sqlite3", healthy);
    auto c = sql::Connection::open(data / "quillmate.sqlite3");
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->exec_batch("PRAGMA journal_mode = DELETE; CREATE TABLE later_feature (id TEXT PRIMARY KEY);"
                              "INSERT INTO schema_migrations (version, applied_at) VALUES (25, '2026-01-01T00:00:00.000Z');"));
    *c = sql::Connection();
    newer = file_bytes(data / "quillmate.sqlite3");
  }

  // A page of the reminders' table overwritten: the file opens, its schema
  // reads, only a look at every page finds it.
  std::string damaged_page = healthy;
  {
    const fs::path probe = root / "probe" / "quillmate.sqlite3";
    fs::create_directories(probe.parent_path());
    write_bytes(probe, healthy);
    auto c = sql::Connection::open(probe);
    ASSERT_TRUE(c);
    const auto page = c->query_int64("SELECT rootpage FROM sqlite_master WHERE name = 'reminders'");
    const auto size = c->query_int64("PRAGMA page_size");
    ASSERT_TRUE(page && *page && size && *size);
    const size_t at = static_cast<size_t>((**page - 1) * **size);
    ASSERT_LE(at + static_cast<size_t>(**size), damaged_page.size());
    std::fill(damaged_page.begin() + static_cast<std::ptrdiff_t>(at),
              damaged_page.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(**size)), '\xee');
  }

  enum class Want { Starts, Refused };
  struct Case {
    const char* name;
    std::function<void(const fs::path& file)> make;
    Want want;
    const char* answer_or_error;  // the db_status answer, or the start of the failure text
  };
  const Case cases[] = {
      {"an empty file is a new database", [&](const fs::path& f) { write_bytes(f, ""); }, Want::Starts,
       R"({"ok":{"schemaVersion":19}})"},
      {"a random header", [&](const fs::path& f) { write_bytes(f, noise + healthy.substr(noise.size())); },
       Want::Refused, "Failed to setup app: database error: file is not a database"},
      {"only random bytes", [&](const fs::path& f) { write_bytes(f, noise); }, Want::Refused,
       "Failed to setup app: database error: file is not a database"},
      {"cut in half", [&](const fs::path& f) { write_bytes(f, healthy.substr(0, healthy.size() / 2)); },
       Want::Refused, "Failed to setup app: database error: database disk image is malformed"},
      {"a folder in the file's place", [&](const fs::path& f) { fs::create_directories(f / "inside"); },
       Want::Refused, "Failed to setup app: database error: unable to open database file"},
      {"a damaged page inside", [&](const fs::path& f) { write_bytes(f, damaged_page); }, Want::Refused,
       "Failed to setup app: database error: database disk image is malformed"},
      {"a newer schema", [&](const fs::path& f) { write_bytes(f, newer); }, Want::Starts,
       R"({"ok":{"schemaVersion":25}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path data = root / "case";
    fs::remove_all(data);
    fs::create_directories(data);
    const fs::path file = data / "quillmate.sqlite3";
    c.make(file);
    const std::string before = fs::is_regular_file(file) ? file_bytes(file) : "";
    Started r = start(data);
    if (c.want == Want::Starts) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.first_line, c.answer_or_error);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.first_line, "");
      EXPECT_TRUE(r.err.starts_with(c.answer_or_error)) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
      if (fs::is_directory(file)) {
        EXPECT_TRUE(fs::exists(file / "inside"));
      } else {
        EXPECT_EQ(file_bytes(file), before) << "a refused file keeps its bytes";
      }
      EXPECT_FALSE(fs::exists(data / "backups" / "quillmate-"));
      // Refused again the same way: nothing was half-repaired.
      Started again = start(data);
      EXPECT_EQ(again.status, 1);
      EXPECT_EQ(again.err, r.err);
    }
  }
  // The newer file kept what the newer program wrote.
  const fs::path data = root / "case";
  auto c = sql::Connection::open(data / "quillmate.sqlite3");
  ASSERT_TRUE(c);
  auto st = c->prepare("SELECT count(*) FROM later_feature");
  ASSERT_TRUE(st);
  EXPECT_TRUE(st->step().value_or(false));
  auto kept = c->prepare("SELECT text FROM reminders");
  ASSERT_TRUE(kept && kept->step().value_or(false));
  EXPECT_EQ(kept->text(0), "keep me");
}

TEST_F(DamagedFiles, AReadOnlyFileIsRefusedUntouched) {
  const std::string healthy = healthy_bytes();
  const fs::path data = root / "read-only";
  fs::create_directories(data);
  const fs::path file = data / "quillmate.sqlite3";
  write_bytes(file, healthy);
#ifdef _WIN32
  // The read-only attribute binds every Windows user; Wine run by root on its
  // host lets the file be written all the same.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    GTEST_SKIP() << "the system lets this user write a read-only file";
  }
#else
  if (::geteuid() == 0) {
    // Permissions do not bind root; an immutable file does.
    if (std::system(("chattr +i '" + file.string() + "' 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "running as root where chattr +i is not allowed: no way to make a file read-only";
  } else {
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
#endif
  Started r = start(data);
  EXPECT_EQ(r.status, 1);
  // The file opens for reading, so start-up gets as far as its first write.
  EXPECT_NE(r.err.find("\nFailed to setup app: database error: attempt to write a readonly database\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(file_bytes(file), healthy);
}

}  // namespace
}  // namespace nilora::reliability
