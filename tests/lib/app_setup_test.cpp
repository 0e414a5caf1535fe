/*
 * Runs App::setup and shutdown on a fake platform and checks the order of their steps and what a
 * failing step does. The start-up steps are swapped for hooks that write their call into a shared
 * list, which the tests then compare. Commands go through invoke as in the real program, either
 * waiting for the reply or keeping a future for it. The last test keeps the real steps and puts a
 * network that never answers behind the update check.
 */
#include "core/app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "clock/clock.h"
#include "scheduler/jobs.h"
#include "scheduler/runtime.h"
#include "scheduler/scheduler.h"
#include "support/fake_https_get.h"
#include "support/fake_platform.h"

namespace nilora {
namespace {

namespace fs = std::filesystem;

// The hooks keep a pointer to the fixture and write into its list, so it must outlive the app. It
// does, because each app is a local of its test body and is gone before TearDown removes the
// folder.
class AppSetupTest : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("nilora-setup-test-" + new_id());
  FakePlatform fake;
  std::vector<std::string> steps;

  void SetUp() override { fake.clock.set_local({2025, 1, 6, 9, 0}, 0); }
  void TearDown() override { fs::remove_all(dir); }

  // The data folder lies two levels below a folder that does not exist yet, so setup has to create
  // the parents too. An empty adjust function leaves the steps as they are.
  Result<std::unique_ptr<App>> start(std::function<void(StartupSteps&)> adjust, bool background = true) {
    SetupOptions o;
    o.start_background = background;
    o.workers = 2;
    o.adjust_steps = std::move(adjust);
    return App::setup(fake.platform, {dir / "nested" / "data", dir / "docs"}, o);
  }

  // Every hook records its call; the settings step also looks at what the
  // earlier steps left behind.
  std::function<void(StartupSteps&)> recording(Status backup_result = {}, Status settings_result = {}) {
    // The hooks run after this function has returned, so the two results are captured by value. A
    // reference to the parameters would dangle.
    return [=, this](StartupSteps& h) {
      h.backup_database = [=, this](Db& db, const fs::path& folder) -> Status {
        steps.push_back("backup in " + folder.filename().string());
        // The connection lock is free while the backup runs.
        if (!db.file.lock_and_check()) steps.push_back("connection lock was not free");
        return backup_result;
      };
      h.load_settings = [=, this](sql::Connection& c) -> Status {
        // A failed query and an empty result both turn into -1, so either shows up as a wrong text
        // in the list instead of passing for one profile row.
        auto rows = c.query_int64("SELECT count(*) FROM pet_progress WHERE deleted_at IS NULL");
        steps.push_back("settings with " + std::to_string(rows ? rows->value_or(-1) : -1) + " profile row");
        return settings_result;
      };
      h.start_background = [this](CoreState&) { steps.push_back("background"); };
    };
  }

  CommandReply call(App& app, const std::string& name, nlohmann::json args = nlohmann::json::object()) {
    return ask(app, name, std::move(args)).get();
  }
  std::future<CommandReply> ask(App& app, const std::string& name, nlohmann::json args) {
    // The callback is stored as a copyable function, but a promise can only be moved. The shared
    // pointer makes the callback copyable and keeps the promise alive until the reply arrives,
    // even if the caller has dropped the future.
    auto p = std::make_shared<std::promise<CommandReply>>();
    auto answer = p->get_future();
    app.invoke(name, std::move(args), "settings", [p](CommandReply r) { p->set_value(std::move(r)); });
    return answer;
  }
};

TEST_F(AppSetupTest, StepsRunInOrder) {
  auto app = start(recording());
  ASSERT_TRUE(app) << app.error().message();
  // That the settings step already sees one profile row shows the database was migrated and the
  // profile made before it.
  EXPECT_EQ(steps, (std::vector<std::string>{"backup in data", "settings with 1 profile row", "background"}));
  EXPECT_TRUE(fs::exists(dir / "nested" / "data" / "quillmate.sqlite3"));
  EXPECT_EQ(call(**app, "db_status"), CommandReply(nlohmann::json{{"schemaVersion", 19}}));
  (*app)->shutdown();
}

TEST_F(AppSetupTest, AFailedBackupIsPrintedAndStartUpGoesOn) {
  ::testing::internal::CaptureStderr();
  auto app = start(recording(fail(AppError::io("No space left on device"))));
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(app);
  EXPECT_EQ(err, "daily backup skipped: file error: No space left on device\n");
  // All three steps ran, so a failed backup costs a line on the error output and nothing more.
  EXPECT_EQ(steps.size(), 3u);
}

TEST_F(AppSetupTest, AFailedSettingsLoadStopsStartUp) {
  auto app = start(recording({}, fail(AppError::db("disk I/O error"))));
  ASSERT_FALSE(app);
  EXPECT_EQ(app.error().message(), "database error: disk I/O error");
  // The background step is missing from the list: nothing may start running on settings that could
  // not be read.
  EXPECT_EQ(steps, (std::vector<std::string>{"backup in data", "settings with 1 profile row"}));
}

TEST_F(AppSetupTest, TheHarnessLeavesTheBackgroundWorkOut) {
  auto app = start(recording(), false);
  ASSERT_TRUE(app);
  EXPECT_EQ(steps.back(), "settings with 1 profile row");
}

TEST_F(AppSetupTest, ShutdownStopsTheBackgroundAndRefusesLaterCalls) {
  bool stopped = false;
  auto app = start([&](StartupSteps& h) {
    h.start_background = [](CoreState&) {};
    // The hook reads the flag at the moment it is called, so the flag must be set before the
    // background is stopped, or running work would not know to end.
    h.stop_background = [&](CoreState& s) { stopped = s.scheduler.stopping.load(); };
  });
  ASSERT_TRUE(app);
  (*app)->shutdown();
  (*app)->shutdown();
  EXPECT_TRUE(stopped);
  // A call after the shutdown must still get a reply, here a refusal. Without one this line would
  // wait forever.
  EXPECT_FALSE(call(**app, "db_status"));
}

// Quit while the daily update check and the button's check both wait on a
// feed that never answers: the words a page held are stored before anything
// else, and both checks end with the shutdown instead of holding it up.
TEST_F(AppSetupTest, ShutdownStoresHeldWordsFirstAndEndsAnUpdateCheckInFlight) {
  auto app = start({}, false);
  ASSERT_TRUE(app);
  CoreState& state = (*app)->state();
  auto net = std::make_shared<FakeHttpsGet>();
  net->hang();
  set_update_feed(state, std::make_shared<HttpsUpdateFeed>(net, "https://updates.example"));
  auto note = call(**app, "note_create", {{"input", {{"title", "T"}, {"text", "stored"}}}});
  ASSERT_TRUE(note) << note.error();
  const std::string id = (*note)["id"];
  // The draft's text differs from the stored one, so a search for it finds a row only once the
  // held words have been written.
  ASSERT_TRUE(call(**app, "note_draft", {{"id", id}, {"seq", 1}, {"input", {{"title", "T"}, {"text", "typed last"}}}}));
  ASSERT_TRUE(runtime_of(state).start_job([&state] { run_update_check(state, "2025-01-06"); }));
  // This uses ask and not call, because waiting for a reply from a feed that never answers would
  // block the test here.
  auto button = ask(**app, "update_check_now", nlohmann::json::object());
  // Both requests have to be under way before the shutdown begins, or it might find nothing to
  // cancel.
  net->wait_for_requests(2);
  auto words_stored = [&] {
    // The check takes the connection lock itself and is called from the cancel hook, so the
    // shutdown must not hold that lock while it cancels the requests.
    auto held = state.db.file.lock_and_check();
    auto n = (*held)->query_int64("SELECT count(*) FROM notes WHERE text = 'typed last'");
    return n && n->value_or(0) == 1;
  };
  // Empty means the cancel hook never ran, and false means it ran before the words were stored.
  // Only true passes.
  std::optional<bool> stored_before_the_checks_ended;
  net->on_cancel([&] { stored_before_the_checks_ended = words_stored(); });

  // The shutdown gets its own thread so the test can limit the wait. A future from std::async
  // blocks in its destructor, so the guard that cancels the requests must be declared after it and
  // thus be destroyed first. In the other order a failure would hang the run.
  auto stopped = std::async(std::launch::async, [&] { (*app)->shutdown(); });
  // Should the shutdown not end them, the requests end with the test.
  const std::shared_ptr<void> release(nullptr, [&](void*) { net->cancel(); });
  // A generous limit only keeps a failure from hanging the run: without the
  // cancel, nothing would end the requests.
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(stored_before_the_checks_ended, true);
  EXPECT_TRUE(words_stored());
  // With a wait of zero, the button's reply must already be there when the shutdown returns. It is
  // an ordinary reply with the status "failed", not a refused command.
  ASSERT_EQ(button.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ((*button.get())["status"], "failed");
}

}  // namespace
}  // namespace nilora
