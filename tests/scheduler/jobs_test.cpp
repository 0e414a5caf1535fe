// The daily backup and update-check jobs started by scheduler passes.
#include <gtest/gtest.h>

#include <deque>
#include <future>

#include "scheduler/jobs.h"
#include "scheduler/scheduler.h"
#include "scheduler_fixture.h"

namespace nilora::testing {
namespace {

class JobsTest : public SchedulerScenario {
 public:
  void SetUp() override {
    SchedulerScenario::SetUp();
    context(10);
  }
  // A pass starts jobs that finish on their own, so the counters and job states are settled only
  // after the wait. A test that blocks a job on purpose must call tick() alone, or the wait would
  // not end.
  int64_t tick_and_settle() {
    const int64_t s = tick();
    wait_for_jobs();
    return s;
  }
  BackupState backup() { return **app().scheduler.backup_state.lock(); }
  UpdateCheckState update() { return **app().scheduler.update_state.lock(); }
};

TEST_F(JobsTest, BackupRunsOncePerDayAndRetriesFiveMinutesAfterAFailure) {
  std::deque<bool> results = {false, true, true};
  int runs = 0;
  // Replaces the real backup. One result is taken for each run, and the list has exactly as many
  // as the steps expect, since front() on an empty deque is undefined.
  app().steps.backup_database = [&](Db&, const std::filesystem::path&) -> Status {
    ++runs;
    const bool ok = results.front();
    results.pop_front();
    if (ok) return {};
    return fail(AppError::io("disk full"));
  };
  struct Step {
    int64_t advance;
    int runs;
    std::optional<std::string> last_day;
  };
  // The advances add up: the failure at 0 blocks a retry at 299 seconds and allows it at 300. The
  // day is recorded on success only, so it is still empty while the retry is due.
  const Step steps[] = {
      {0, 1, std::nullopt},                 // the first pass starts it at once, and it fails
      {299, 1, std::nullopt},               // too soon after the failed attempt
      {1, 2, "2026-03-04"},                 // five minutes later: retried, succeeds
      {3600, 2, "2026-03-04"},              // done for today
      {24 * 3600, 3, "2026-03-05"},         // the next local day
  };
  for (const auto& s : steps) {
    advance(s.advance);
    tick_and_settle();
    EXPECT_EQ(runs, s.runs) << "after +" << s.advance;
    EXPECT_EQ(backup().last_backup_day, s.last_day) << "after +" << s.advance;
    EXPECT_FALSE(backup().running);
  }
}

TEST_F(JobsTest, ABackupStillRunningIsNotStartedTwice) {
  // The job waits on this gate until the test opens it, which keeps the first backup running
  // across two passes. The counter is atomic because the job may change it while the test's thread
  // runs on.
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<int> runs{0};
  app().steps.backup_database = [&](Db&, const std::filesystem::path&) -> Status {
    runs.fetch_add(1);
    gate.wait();
    return {};
  };
  tick();
  // 400 seconds is past the five minutes after which a failed backup may start again, so the
  // running flag is what holds back a second start here.
  advance(400);
  tick();
  EXPECT_TRUE(backup().running);
  release.set_value();
  wait_for_jobs();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(backup().last_backup_day, "2026-03-04");
}

class ScriptedFeed final : public UpdateFeed {
 public:
  // One answer is used up per check, so a test must supply at least as many as it lets happen. The
  // version is copied into a string because the view passed to check() need not outlive the call.
  std::deque<UpdateAnswer> answers;
  int checks = 0;
  std::string version_asked;
  UpdateAnswer check(std::string_view running) override {
    ++checks;
    version_asked = running;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
};

TEST_F(JobsTest, UpdateCheckWaitsRetriesAndRemembersTheDay) {
  auto feed = std::make_shared<ScriptedFeed>();
  feed->answers = {{UpdateAnswer::Kind::Failed, "", ""},
                   {UpdateAnswer::Kind::Current, "", ""},
                   {UpdateAnswer::Kind::Current, "", ""}};
  set_update_feed(app(), feed);
  struct Step {
    int64_t advance;
    int checks;
  };
  // Measured from the first pass, the checks come at 15 seconds, then at 1815, and then on the
  // next day. The steps of 14 and 1799 seconds stop one second short of each limit.
  const Step steps[] = {
      {0, 0},          // the first pass only starts the 15-second delay
      {14, 0},         //
      {1, 1},          // fails
      {1799, 1},       // a failed check waits half an hour from its start
      {1, 2},          // succeeds: done for the day
      {3600, 2},       //
      {24 * 3600, 3},  // the next local day
  };
  for (const auto& s : steps) {
    advance(s.advance);
    tick_and_settle();
    EXPECT_EQ(feed->checks, s.checks) << "after +" << s.advance;
  }
  EXPECT_EQ(feed->version_asked, kRunningVersion);
  EXPECT_EQ(update().last_check_day, "2026-03-05");
  // The day is also written to the preferences, as JSON text with its quotes, which is what lets a
  // later run know that today's check is done.
  auto db = app().db.file.lock_and_check();
  auto st = (*db)->prepare("SELECT value FROM preferences WHERE key = 'updateChecked'");
  ASSERT_TRUE(st && *st->step());
  EXPECT_EQ(st->text(0), "\"2026-03-05\"");
}

TEST_F(JobsTest, UpdateCheckHonoursTheStoredDayAndTheSwitch) {
  struct Case {
    const char* prefs;
    int checks_today;
    int checks_tomorrow;
  };
  // The counts are running totals. A stored day equal to today skips today's check but not
  // tomorrow's, a stored yesterday allows both, and the switch set to false stops both.
  const Case cases[] = {
      {"('a', 'updateChecked', '\"2026-03-04\"', 'x', 'x')", 0, 1},
      {"('a', 'updateCheck', 'false', 'x', 'x')", 0, 0},
      {"('a', 'updateChecked', '\"2026-03-03\"', 'x', 'x')", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefs);
    restart();
    sql(std::string("DELETE FROM preferences; INSERT INTO preferences (id, key, value, created_at, updated_at) VALUES ") +
        c.prefs);
    auto feed = std::make_shared<ScriptedFeed>();
    feed->answers.assign(4, UpdateAnswer{UpdateAnswer::Kind::Current, "", ""});
    set_update_feed(app(), feed);
    at(10, 0);
    tick_and_settle();
    // The pass before this one starts the 15-second delay, so 20 seconds later a check may run.
    // The hour that follows shows that it is not repeated the same day.
    advance(20);
    tick_and_settle();
    advance(3600);
    tick_and_settle();
    EXPECT_EQ(feed->checks, c.checks_today);
    advance(24 * 3600);
    tick_and_settle();
    EXPECT_EQ(feed->checks, c.checks_tomorrow);
  }
}

TEST_F(JobsTest, ANewerVersionIsAnnouncedOnceWhenTheRobotIsFree) {
  auto feed = std::make_shared<ScriptedFeed>();
  feed->answers = {{UpdateAnswer::Kind::Newer, "2.0.0", "https://example.invalid/get"}};
  set_update_feed(app(), feed);
  edit_state([](SchedulerState& s) { s.dnd = true; });
  tick_and_settle();
  advance(15);
  tick_and_settle();  // finds the newer version while quiet mode is on
  EXPECT_EQ(feed->checks, 1);
  (void)events();
  advance(60);
  tick_and_settle();
  EXPECT_TRUE(messages(events()).empty()) << "quiet mode: no announcement";

  edit_state([](SchedulerState& s) { s.dnd = false; });
  // One pass notices that quiet mode has ended and the next may speak, so two are run before the
  // single message is expected.
  tick_and_settle();  // the state turns free in this pass
  tick_and_settle();
  auto evs = events();
  auto msgs = messages(evs);
  ASSERT_EQ(msgs.size(), 1u);
  for (const auto& e : evs) {
    if (e.event == "pet://message") {
      EXPECT_EQ(e.text, R"({"type":"update","version":"2.0.0"})");
    }
  }
  // Other messages may turn up in these nine hours; what must not come back is the update.
  for (int i = 0; i < 3; ++i) {
    advance(3 * 3600);
    tick_and_settle();
  }
  for (const auto& m : messages(events())) EXPECT_NE(m["type"], "update") << "announced once per version and run";
  EXPECT_EQ(feed->checks, 1) << "no further checks once a newer version is known";
}

}  // namespace
}  // namespace nilora::testing
