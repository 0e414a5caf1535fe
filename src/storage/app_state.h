#pragma once
// What every command and storage routine is handed: the platform, the
// folders and the database, and the two ways to reach the scheduler that the
// state holding it (scheduler/core_state.h) binds. The full lock order is
// stated there.

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "clock/clock.h"
#include "lib/error.h"
#include "lib/lock.h"
#include "platform/platform.h"
#include "storage/database_file.h"
#include "storage/sqlite.h"

namespace nilora {

struct AppPaths {
  std::filesystem::path data_dir;       // application-data folder; the database lives here
  std::filesystem::path documents_dir;  // where the export is written
};

// ---- Db

struct Db {
  Db() = default;
  explicit Db(sql::Connection c) : file(std::move(c)) {}
  // The connection to the database file. Every statement of the program runs
  // while it is held, and taking it is more than a lock: once the file is
  // watched, each lock_and_check() first checks (one stat) that the file is
  // still at its path, and when it is not writes the whole database back
  // there from the open connection (database_file.h).
  DatabaseLock file;
  // Held by the daily backup and by delete-all for their whole run; always
  // taken before `file`.
  Guarded<> backup;
  // Asked by the way out: a backup copy under way stops at its next step
  // and lets go of `file`, rather than making the end wait for the whole copy.
  std::stop_source ending;
};

// ---- Everything a command sees

struct AppState {
  AppState(Platform& p, AppPaths ps, sql::Connection c) : platform(p), paths(std::move(ps)), db(std::move(c)) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;
  virtual ~AppState() = default;

  Platform& platform;
  AppPaths paths;
  Db db;
  // Wakes the scheduler thread so that its next pass runs at once. Call it
  // after the connection lock is released.
  std::function<void()> wake_scheduler = [] {};
  // Forgets everything the scheduler remembers (delete-all). Takes the
  // scheduler-state lock, so callers may hold Db::file but no scheduler lock.
  std::function<Status()> forget_scheduler_memory = [] { return Status{}; };

  ClockReading now() { return platform.clock.now(); }
};

// Sends "data://changed" with the scope word as a JSON string to every window.
// Call it only after the connection and scheduler-state locks are released.
// A failed send is dropped: the change itself stands.
void emit_changed(AppState& app, std::string_view scope);

}  // namespace nilora
