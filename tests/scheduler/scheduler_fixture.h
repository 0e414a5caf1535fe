/*
 * Runs a real App on a temporary directory with background work switched off, so a test decides
 * when time moves and when a pass runs. The usual path is to set the clock and context, call
 * tick(), then inspect events(), state() or the database. The App and the test share fake_, which
 * outlives a restart.
 */
#pragma once
// A core with a fake clock, fake context and recording platform, driven one
// scheduler pass at a time.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/app.h"
#include "scheduler/core_state.h"
#include "support/fake_platform.h"
#include "scheduler/pass.h"
#include "scheduler/runtime.h"

namespace nilora::testing {

class SchedulerScenario : public ::testing::Test {
 public:
  void SetUp() override { open(); }
  void TearDown() override {
    // TearDown runs even when setup failed, and app_ is then null.
    if (app_) app_->shutdown();
    app_.reset();
    std::filesystem::remove_all(dir_);
  }

  void open() {
    // This runs on the first open alone; a restart finds dir_ set and so keeps the files and the
    // time. The process id and test name keep parallel runs apart.
    if (dir_.empty()) {
      dir_ = std::filesystem::temp_directory_path() /
             ("nilora-sched-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
      std::filesystem::remove_all(dir_);
      fake_.clock.set_local(LocalDateTime{2026, 3, 4, 10, 0}, 0);
    }
    SetupOptions options;
    options.start_background = false;
    options.workers = 2;
    auto app = App::setup(fake_.platform, AppPaths{dir_, {}}, options);
    ASSERT_TRUE(app) << app.error().message();
    app_ = std::move(*app);
    (void)fake_.events.take();
  }
  // The program stops and starts again on the same data, same clock.
  void restart() {
    app_->shutdown();
    app_.reset();
    open();
  }

  CoreState& app() { return app_->state(); }

  void context(int64_t idle, ContextAnswers a = {}) {
    a.idle_seconds = idle;
    fake_.context.set(a);
  }
  void advance(int64_t seconds) { fake_.clock.advance_ms(seconds * 1000); }
  // Keeps the date and replaces the time of day, so at(9, 0) after the initial 10:00 moves the
  // clock back an hour.
  void at(int32_t hour, int32_t minute, int32_t second = 0) {
    auto now = fake_.clock.now().local;
    now.hour = hour;
    now.minute = minute;
    fake_.clock.set_local(now, second);
  }

  int64_t tick() {
    auto r = scheduler_tick(app());
    EXPECT_TRUE(r) << (r ? "" : r.error().message());
    return r ? *r : -1;
  }

  void sql(const std::string& text) {
    auto db = app().db.file.lock_and_check();
    ASSERT_TRUE(db);
    auto r = (*db)->exec_batch(text);
    ASSERT_TRUE(r) << r.error().message();
  }
  int64_t sql_int(const std::string& text) {
    auto db = app().db.file.lock_and_check();
    auto v = (*db)->query_int64(text);
    EXPECT_TRUE(v && *v);
    return v && *v ? **v : -1;
  }

  template <class Fn>
  void edit_state(Fn&& fn) {
    // The lock is held while fn runs, so fn must not call state(), which takes the same lock.
    auto held = app().scheduler.state.lock();
    ASSERT_TRUE(held);
    fn(**held);
  }
  SchedulerState state() {
    auto held = app().scheduler.state.lock();
    return **held;
  }

  std::vector<RecordedEvent> events() { return fake_.events.take(); }
  static std::vector<nlohmann::json> messages(const std::vector<RecordedEvent>& evs) {
    std::vector<nlohmann::json> out;
    for (const auto& e : evs)
      if (e.event == "pet://message") out.push_back(e.payload);
    return out;
  }
  static int count(const std::vector<RecordedEvent>& evs, std::string_view event) {
    int n = 0;
    for (const auto& e : evs) n += e.event == event;
    return n;
  }

  CommandReply call(const std::string& name, nlohmann::json args = nlohmann::json::object(),
                    std::string window = "pet") {
    // The callback refers to the local promise, which stays alive because get() blocks until the
    // reply has been set.
    std::promise<CommandReply> p;
    auto f = p.get_future();
    app_->invoke(name, std::move(args), std::move(window), [&p](CommandReply r) { p.set_value(std::move(r)); });
    return f.get();
  }

  void wait_for_jobs() { runtime_of(app()).wait_for_jobs(); }

  std::filesystem::path dir_;
  FakePlatform fake_;
  // Declared after fake_ so that it is destroyed first, while the platform it was set up with
  // still exists.
  std::unique_ptr<App> app_;
};

}  // namespace nilora::testing
