#pragma once
// The shared states over a fresh in-memory database at the newest schema
// version, with a recording platform and a fake clock: what feature tests need
// to run commands and storage routines without starting the program.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/app.h"
#include "lib/commands.h"
#include "support/fake_platform.h"

namespace nilora {

class TestApp {
 public:
  // The clock starts at `local` (wall clock), `offset_minutes` ahead of UTC.
  explicit TestApp(LocalDateTime local = {2025, 1, 6, 9, 0}, int64_t offset_minutes = 0);
  // Stops whatever background work a test's scheduler passes started.
  ~TestApp();

  FakePlatform fake;
  AppState& state() { return *state_; }
  // The held connection's own handle, for setting up rows in tests.
  sql::Connection& conn();

  // Runs a command of `table` on this thread, decoding and failing exactly as
  // a dispatched call does.
  CommandReply call(const CommandTable& table, const std::string& name, nlohmann::json args = nlohmann::json::object(),
                    const std::string& window = "settings");
  // The same with every registered command of the program.
  CommandReply call(const std::string& name, nlohmann::json args = nlohmann::json::object(),
                    const std::string& window = "settings");

 private:
  std::unique_ptr<AppState> state_;
  std::unique_ptr<CommandTable> all_;
};

}  // namespace nilora
