#pragma once
// A migrated in-memory database inside a full CoreState, a settable clock and a
// record of the events sent, so command tests read like the page's calls.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "lib/commands.h"
#include "scheduler/core_state.h"
#include "reminders/commands.h"
#include "storage/migrations.h"

namespace nilora::testing {

class SetClock final : public Clock {
 public:
  ClockReading reading;
  ClockReading now() override { return reading; }
  int64_t monotonic_ms() override { return reading.utc_ms; }
  // Local time equals UTC here, so instants read plainly in assertions.
  void set(const char* local, int32_t second = 0) {
    auto t = parse_local_datetime(local);
    reading = reading_from(local_minutes(*t) * 60000 + second * 1000, 0);
  }
};

class RecordingEvents final : public EventSink {
 public:
  void emit(std::string_view event, std::string_view target, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex);
    sent.push_back(std::string(event) + " " + std::string(target) + " " + payload.dump());
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return std::exchange(sent, {});
  }
  std::mutex mutex;
  std::vector<std::string> sent;
};

class NoWindows final : public WindowHost {
 public:
  Status show(std::string_view) override { return {}; }
  Status hide(std::string_view) override { return {}; }
  bool is_visible(std::string_view) override { return false; }
};

class NoOpener final : public Opener {
 public:
  Status open(std::string_view) override { return {}; }
};

inline sql::Connection migrated_memory_db() {
  auto conn = sql::Connection::open_memory();
  EXPECT_TRUE(conn);
  EXPECT_TRUE(conn->exec_batch("PRAGMA foreign_keys = ON"));
  auto m = run_migrations(*conn);
  EXPECT_TRUE(m) << (m ? "" : m.error().message());
  return std::move(*conn);
}

class ReminderApp : public ::testing::Test {
 protected:
  ReminderApp() : platform{clock, events, windows, opener}, app(platform, AppPaths{}, migrated_memory_db()) {
    register_reminder_commands(table);
    clock.set("2025-01-06T09:00");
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
    return r.is_object() && r.contains("error") ? r["error"].get<std::string>() : std::string("(succeeded)");
  }

  int64_t count(const std::string& sql) {
    auto held = app.db.conn.lock();
    auto v = (*held)->query_int64(sql);
    return v && *v ? **v : -1;
  }

  void exec(const std::string& sql) {
    auto held = app.db.conn.lock();
    auto r = (*held)->exec_batch(sql);
    ASSERT_TRUE(r) << r.error().message();
  }

  nlohmann::json create(const std::string& text, const std::string& due, nlohmann::json repeat = nullptr,
                        bool after_call = false) {
    return call("reminder_create", {{"text", text}, {"due", due}, {"repeat", repeat}, {"afterCall", after_call}});
  }

  bool woken() {
    auto held = app.scheduler.wake.lock();
    return std::exchange(**held, false);
  }

  SetClock clock;
  RecordingEvents events;
  NoWindows windows;
  NoOpener opener;
  Platform platform;
  CoreState app;
  CommandTable table;
};

}  // namespace nilora::testing
