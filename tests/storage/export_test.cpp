#include "storage/export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>

#include "support/test_app.h"
#include "support/file_bytes.h"

namespace nilora {
namespace {

namespace fs = std::filesystem;

using testing::file_bytes;

#ifndef _WIN32
constexpr const char* kSucceeded = "(succeeded)";

// Runs `fn` in a forked child and answers the text it returned, or a note of
// how the child ended when it could not answer.
std::string in_child(const std::function<std::string()>& fn) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(fds[0]);
    const std::string text = fn();
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) ::_exit(1);
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child ended with status " + std::to_string(status);
  return text;
}
#endif

// A small database: every table empty but a few rows that show the value
// conversions, the escaping and the soft-delete rule.
void load_fixture(TestApp& t) {
  for (auto table : kUserTables) t.exec("DELETE FROM " + std::string(table));
  t.exec(R"sql(
    INSERT INTO tags (id, name, created_at, updated_at) VALUES
      ('t1', 'line one' || char(10) || 'say "hi" \ to é/ü 😀' || char(9) || char(1) || char(31),
       '2026-03-01T08:00:00.000Z', '2026-03-01T08:00:00.000Z'),
      ('t2', CAST(X'66FF6FE282' AS TEXT), '2026-03-01T08:00:00.000Z', '2026-03-01T08:00:00.000Z');
    INSERT INTO tags (id, name, created_at, updated_at, deleted_at) VALUES
      ('t3', 'gone', 'x', 'x', '2026-03-02T08:00:00.000Z');
    INSERT INTO counters (id, name, day_local, count, created_at, updated_at) VALUES
      ('c1', 'opens', '2026-03-07', -5, 'a', 'b'),
      ('c2', 'half', '2026-03-07', 1.5, 'a', 'b'),
      ('c3', 'huge', '2026-03-07', 9e999, 'a', 'b'),
      ('c4', X'00FF', '2026-03-07', 0.1, 'a', 'b');
    INSERT INTO preferences (id, key, value, created_at, updated_at) VALUES
      ('p1', 'navigationShortcuts', '{"today":"Ctrl+Alt+D"}', 'a', 'b');
    INSERT INTO leave_days (id, day_local, created_at, updated_at, deleted_at) VALUES
      ('l1', '2026-03-09', 'a', 'b', 'c');
  )sql");
}

TEST(DataExport, WritesTheExactDocument) {
  TestApp t{TestApp::OnDisk{}};
  load_fixture(t);
  t.fake.clock.set_utc_ms(testing::kTestNowMs + 1234);
  auto path = data_export(t.state());
  ASSERT_TRUE(path.has_value()) << path.error().message();
  EXPECT_EQ(*path, t.state().paths.documents_dir / "Quillmate export 2026-03-07.json");
  const fs::path golden_path = fs::path(NILORA_SOURCE_DIR) / "tests/storage/golden/export_small.json";
  // NILORA_UPDATE_GOLDEN=1 rewrites the expected file after a deliberate change.
  if (std::getenv("NILORA_UPDATE_GOLDEN")) fs::copy_file(*path, golden_path, fs::copy_options::overwrite_existing);
  const std::string golden = file_bytes(golden_path);
  EXPECT_EQ(file_bytes(*path), golden);
  // Nothing but the export itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(t.state().paths.documents_dir), fs::directory_iterator()), 1);
  EXPECT_EQ(t.fake.events.take_lines(), std::vector<std::string>{});
}

TEST(DataExport, SecondExportReplacesTheFirst) {
  TestApp t{TestApp::OnDisk{}};
  ASSERT_TRUE(data_export(t.state()).has_value());
  t.exec("INSERT INTO tags (id, name, created_at, updated_at) VALUES ('t9', 'new', 'a', 'b')");
  auto path = data_export(t.state());
  ASSERT_TRUE(path.has_value());
  EXPECT_NE(file_bytes(*path).find("\"new\""), std::string::npos);
}

// A file-size limit for one process exists only on POSIX systems.
#ifndef _WIN32
TEST(DataExport, AFailedWriteKeepsTheEarlierExport) {
  TestApp t{TestApp::OnDisk{}};
  auto first = data_export(t.state());
  ASSERT_TRUE(first.has_value());
  const std::string before = file_bytes(*first);
  t.exec("DELETE FROM work_schedule");
  // A file-size limit stands in for a full disk: the write fails part way. It
  // is set in a child process so that it cannot reach the tests run after this.
  const std::string error = in_child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small{};
    ::getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 200;
    ::setrlimit(RLIMIT_FSIZE, &small);
    auto again = data_export(t.state());
    return again ? std::string(kSucceeded) : again.error().message();
  });
  ASSERT_NE(error, kSucceeded);
  EXPECT_TRUE(error.starts_with("file error: ")) << error;
  EXPECT_EQ(file_bytes(*first), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(t.state().paths.documents_dir), fs::directory_iterator()), 1);
}
#endif

TEST(DataExport, Refusals) {
  TestApp t{TestApp::OnDisk{}};
  t.state().paths.documents_dir.clear();
  EXPECT_EQ(data_export(t.state()).error().message(), "Documents folder not found");
  t.state().db.file.poison();
  EXPECT_EQ(data_export(t.state()).error().message(), "database is busy after an earlier crash");
}

TEST(DataExport, LossyTextKeepsValidSequences) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                   // one truncated sequence: one replacement
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: each byte
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(utf8_lossy(in), out);
}

}  // namespace
}  // namespace nilora
