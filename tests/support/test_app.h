#pragma once
// The shared states over a migrated database, with a recording platform and a
// fake clock: what feature tests need to run commands and storage routines
// without starting the program. The database lives in memory, or for the tests
// of backups, exports and deletion in a temporary folder of its own.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/app.h"
#include "lib/commands.h"
#include "support/fake_platform.h"

namespace nilora {

namespace testing {
// 2026-03-07T10:00:00Z
inline constexpr int64_t kTestNowMs = 1772877600000;
}  // namespace testing

class TestApp {
 public:
  // In memory; the clock starts at `local` (wall clock), `offset_minutes` ahead of UTC.
  explicit TestApp(LocalDateTime local = {2025, 1, 6, 9, 0}, int64_t offset_minutes = 0);
  // On disk: the database in `dir()/data`, exports go to `dir()/Documents`; the
  // clock starts at `utc_ms` with local time equal to UTC.
  struct OnDisk {
    int64_t utc_ms = testing::kTestNowMs;
  };
  explicit TestApp(OnDisk on_disk);
  // Stops whatever background work a test's scheduler passes started, then
  // removes the folder of an on-disk app.
  ~TestApp();

  FakePlatform fake;
  CoreState& state() { return *state_; }
  // The held connection's own handle, for setting up rows in tests.
  sql::Connection& conn();
  // The temporary folder of an on-disk app (empty in memory).
  const std::filesystem::path& dir() const { return dir_; }

  // Runs statements on the held connection; throws on an error.
  void exec(std::string_view sql);
  // The single number a query answers, -1 when it answers none.
  int64_t count(std::string_view sql);

  // Runs a command of `table` on this thread, decoding and failing exactly as
  // a dispatched call does.
  CommandReply call(const CommandTable& table, const std::string& name, nlohmann::json args = nlohmann::json::object(),
                    const std::string& window = "settings");
  // The same with every registered command of the program.
  CommandReply call(const std::string& name, nlohmann::json args = nlohmann::json::object(),
                    const std::string& window = "settings");

 private:
  // Migrates the database and builds the states over it.
  void start(sql::Connection conn, AppPaths paths);

  std::filesystem::path dir_;
  std::unique_ptr<CoreState> state_;
  std::unique_ptr<CommandTable> all_;
};

}  // namespace nilora
