/*
 * Runs commands through the command table directly against one CoreState, and gives tests SQL
 * access to the same database for checking or preparing rows. GoogleTest builds a new fixture for
 * each test, so no reminder, event or clock setting carries over.
 */
#pragma once
// A migrated in-memory database inside a full CoreState, a settable clock and a
// record of the events sent, so command tests read like the page's calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/commands.h"
#include "scheduler/core_state.h"
#include "reminders/commands.h"
#include "storage/migrations.h"
#include "support/fake_platform.h"

namespace nilora::testing {

inline sql::Connection migrated_memory_db() {
  auto conn = sql::Connection::open_memory();
  EXPECT_TRUE(conn);
  // SQLite sets foreign key enforcement per connection, so it has to be switched on here.
  EXPECT_TRUE(conn->exec_batch("PRAGMA foreign_keys = ON"));
  auto m = run_migrations(*conn);
  EXPECT_TRUE(m) << (m ? "" : m.error().message());
  return std::move(*conn);
}

class ReminderApp : public ::testing::Test {
 protected:
  ReminderApp() : platform{clock, events, windows, opener}, app(platform, AppPaths{}, migrated_memory_db()) {
    register_reminder_commands(table);
    clock.set_local("2025-01-06T09:00");
  }

  // The reply as the page sees it: the value, or {"error": text}.
  nlohmann::json call(const std::string& name, nlohmann::json args = nlohmann::json::object()) {
    const CommandFn* fn = table.find(name);
    EXPECT_NE(fn, nullptr) << name;
    Args a(name, std::move(args));
    CommandReply r = (*fn)(app, a, "settings");
    if (!r) return nlohmann::json{{"error", r.error()}};
    return *r;
  }

  std::string error_of(const std::string& name, nlohmann::json args) {
    auto r = call(name, std::move(args));
    // Success gives a fixed text instead of an empty string, so a failed comparison shows plainly
    // that no error came.
    return r.is_object() && r.contains("error") ? r["error"].get<std::string>() : std::string("(succeeded)");
  }

  // Returns the first value of the query, or -1 when the query fails or yields no value, which no
  // real count can equal.
  int64_t count(const std::string& sql) {
    auto held = app.db.file.lock_and_check();
    auto v = (*held)->query_int64(sql);
    return v && *v ? **v : -1;
  }

  void exec(const std::string& sql) {
    auto held = app.db.file.lock_and_check();
    auto r = (*held)->exec_batch(sql);
    ASSERT_TRUE(r) << r.error().message();
  }

  nlohmann::json create(const std::string& text, const std::string& due, nlohmann::json repeat = nullptr,
                        bool after_call = false) {
    return call("reminder_create", {{"text", text}, {"due", due}, {"repeat", repeat}, {"afterCall", after_call}});
  }

  // Reads and resets the flag under one lock, so a second call returns false until something wakes
  // the scheduler again.
  bool woken() {
    auto held = app.scheduler.wake.lock();
    return std::exchange(**held, false);
  }

  // Members are constructed in this order: the fakes must exist before platform, which is built
  // from them, and platform before app.
  FakeClock clock;
  FakeEventSink events;
  FakeWindowHost windows;
  FakeOpener opener;
  Platform platform;
  CoreState app;
  CommandTable table;
};

}  // namespace nilora::testing
