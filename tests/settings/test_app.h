/*
 * TestApp owns the fakes, hands them to a Platform and builds the AppState from it once the
 * database is open and migrated. Calls then run from the state into the fakes, which keep them as
 * plain strings until a test looks at them. The event and window logs are guarded by a mutex, so
 * calls on them may come from several threads. On the way out the state ends first and the folder
 * is removed after it.
 */
#pragma once
// A core state on a migrated database in a temporary folder, with recording
// fakes for every platform facility, for the settings and storage tests.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "clock/clock.h"
#include "lib/state.h"
#include "support/fake_shell.h"
#include "platform/platform.h"
#include "storage/database.h"
#include "storage/migrations.h"

namespace nilora::testing {

// Time moves only through set. Both readings come from the same number, so setting an earlier time
// also moves monotonic_ms back.
class StepClock final : public Clock {
 public:
  explicit StepClock(int64_t utc_ms) : utc_ms_(utc_ms) {}
  ClockReading now() override { return reading_from(utc_ms_, 0); }
  int64_t monotonic_ms() override { return utc_ms_; }
  void set(int64_t utc_ms) { utc_ms_ = utc_ms; }

 private:
  int64_t utc_ms_;
};

class RecordingEvents final : public EventSink {
 public:
  // Builds one line from name, target and compact JSON, split by single spaces, so a test can
  // compare whole strings.
  void emit(std::string_view event, std::string_view target, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex_);
    sent_.push_back(std::string(event) + " " + std::string(target) + " " + payload.dump());
  }
  // Hands out the lines and leaves the list empty, so the next call returns only what came later.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(sent_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> sent_;
};

class RecordingWindows final : public WindowHost {
 public:
  Status show(std::string_view label) override {
    std::lock_guard lock(mutex_);
    log_.push_back("show " + std::string(label));
    return {};
  }
  Status hide(std::string_view label) override {
    std::lock_guard lock(mutex_);
    log_.push_back("hide " + std::string(label));
    return {};
  }
  // Does not follow show and hide: a window counts as visible even after a hide.
  bool is_visible(std::string_view) override { return true; }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(log_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> log_;
};

class RecordingOpener final : public Opener {
 public:
  Status open(std::string_view address) override {
    // Recorded before the refusal, so a test sees the attempt even when the call fails.
    opened.emplace_back(address);
    if (refuse) return fail(AppError::io("no program for this address"));
    return {};
  }
  std::vector<std::string> opened;
  bool refuse = false;
};

// 2026-03-07T10:00:00Z
inline constexpr int64_t kTestNowMs = 1772877600000;

class TestApp {
 public:
  // Members start in the order of their declaration, so the fakes exist before platform_ is given
  // them. The state stays null until the end of the body, because it takes over the migrated
  // connection.
  TestApp()
      : dir_(std::filesystem::temp_directory_path() / ("nilora-test-" + new_id())),
        platform_{.clock = clock,
                  .events = events,
                  .windows = windows,
                  .opener = opener,
                  .shell = ShellServices{&shortcuts, &hooks, &sounds}} {
    // Only the data folder is made; Documents is handed over as a path with nothing created there.
    std::filesystem::create_directories(dir_ / "data");
    auto conn = open_database(dir_ / "data");
    EXPECT_TRUE(conn.has_value());
    EXPECT_TRUE(run_migrations(*conn).has_value());
    state = std::make_unique<AppState>(platform_, AppPaths{dir_ / "data", dir_ / "Documents"}, std::move(*conn));
  }
  ~TestApp() {
    // The state holds the connection, and some systems refuse to delete a file that is still open.
    // The error code form of remove_all reports a failure without throwing out of the destructor.
    state.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  AppState& app() { return *state; }
  const std::filesystem::path& dir() const { return dir_; }

  // Runs statements on the held connection; fails the test on an error.
  void exec(std::string_view sql) {
    auto conn = state->db.conn.lock();
    // A failed ASSERT leaves only this function; the calling test is marked as failed but goes on.
    ASSERT_TRUE(conn.has_value());
    auto r = (*conn)->exec_batch(sql);
    ASSERT_TRUE(r.has_value()) << r.error().message();
  }
  int64_t count(std::string_view sql) {
    auto conn = state->db.conn.lock();
    auto r = (*conn)->query_int64(sql);
    EXPECT_TRUE(r.has_value());
    // -1 stands for a failed query or a missing value, which no count(*) can give.
    return r && *r ? **r : -1;
  }

  StepClock clock{kTestNowMs};
  RecordingEvents events;
  RecordingWindows windows;
  RecordingOpener opener;
  FakeShortcutHost shortcuts;
  FakeShellHooks hooks;
  FakeSoundStops sounds;
  std::unique_ptr<AppState> state;

 private:
  std::filesystem::path dir_;
  Platform platform_;
};

}  // namespace nilora::testing
