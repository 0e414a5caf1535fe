// Focus sessions, quiet mode, pauses and the day's start and end, through the
// commands and the scheduler pass on the fakes.
#include <gtest/gtest.h>

#include <string>

#include "day/day.h"
#include "scheduler/pass.h"
#include "support/test_app.h"

namespace nilora {
namespace {

using Json = nlohmann::ordered_json;

// Folds a reply into one string, so a test can compare either outcome with a plain equality and a
// mismatch prints the refusal's own words.
std::string error_of(const CommandReply& r) { return r ? std::string("ok") : r.error(); }

TEST(FocusCommands, StartChecksInOrderAndAStartAloneReplacesTheOpenSession) {
  TestApp app;
  struct Case {
    Json args;
    std::string command;
    std::string error;
  };
  // The values 4 and 181 lie one step outside the accepted range of 5 to 180. The last case passes
  // valid minutes, so its refusal can come from nothing but the unknown task id.
  const std::vector<Case> refused = {
      {{{"minutes", 4}}, "focus_start", "focus must be 5 to 180 minutes"},
      {{{"minutes", 181}}, "focus_start", "focus must be 5 to 180 minutes"},
      {{{"minutes", 0}}, "focus_start", "focus must be 5 to 180 minutes"},
      {{{"id", "nope"}, {"minutes", 25}}, "work_focus_start", "not found"},
  };
  for (const Case& c : refused) EXPECT_EQ(error_of(app.call(c.command, c.args)), c.error) << c.args.dump();
  // These values have the wrong shape rather than the wrong size, and 25.0 is refused although it
  // is a whole number. The test checks that each is refused, not the wording.
  for (Json bad : {Json(-5), Json(2.5), Json(25.0), Json("25")})
    EXPECT_NE(error_of(app.call("focus_start", {{"minutes", bad}})), "ok") << bad.dump();
  // A refused start must not leave a row behind. The counts further down also rely on the table
  // being empty here.
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM focus_sessions"), 0);

  auto first = app.call("focus_start", {{"minutes", 25}});
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->size(), 4u);
  EXPECT_EQ((*first)["plannedMinutes"], 25);
  EXPECT_TRUE((*first)["taskId"].is_null());
  // One minute into a planned 25 the first session is still running, so the next start has to
  // close it early, as stopped.
  app.fake.clock.advance_ms(60'000);
  auto second = app.call("focus_start", {{"minutes", 5}});
  ASSERT_TRUE(second);
  // The two counts belong together: the replaced session is closed and exactly one stays open, so
  // a start never leaves two sessions running side by side.
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM focus_sessions WHERE outcome = 'stopped'"), 1);
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM focus_sessions WHERE ended_at IS NULL"), 1);

  // The second stop finds nothing open and must still succeed, so a caller may stop without first
  // asking whether a session runs.
  ASSERT_TRUE(app.call("focus_stop"));
  ASSERT_TRUE(app.call("focus_stop"));
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM focus_sessions WHERE ended_at IS NULL"), 0);
}

// Stop before the first pass stops the open session of the previous run.
TEST(FocusCommands, StopBeforeTheFirstPassStopsTheRestoredSession) {
  TestApp app;
  // The row goes straight into the table, past the start command, as a previous run would have
  // left it. Without ended_at it counts as open, and as it starts at the current time its 25
  // minutes have not run out.
  app.exec(
      "INSERT INTO focus_sessions (id, started_at, planned_minutes, created_at, updated_at) VALUES "
      "('s1', '" + format_utc_iso(app.state().now().utc_ms) + "', 25, 'x', 'x')");
  ASSERT_TRUE(app.call("focus_stop"));
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM focus_sessions WHERE outcome = 'stopped'"), 1);
  // The first pass comes after the stop and must not take the closed row up as the current focus
  // again.
  ASSERT_TRUE(scheduler_tick(app.state()));
  EXPECT_FALSE((*app.state().scheduler.state.lock())->focus.has_value());
}

// A failed close leaves the session tracked, so no open row goes untracked.
TEST(FocusCommands, AFailedStopKeepsTheSessionTracked) {
  TestApp app;
  ASSERT_TRUE(app.call("focus_start", {{"minutes", 25}}));
  // The trigger aborts every update of the table, so the step that closes the row fails while the
  // row itself stays open and readable.
  app.exec(
      "CREATE TRIGGER no_close BEFORE UPDATE ON focus_sessions BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_NE(error_of(app.call("focus_stop")), "ok");
  EXPECT_TRUE((*app.state().scheduler.state.lock())->focus.has_value());
}

TEST(Quiet, PauseLimitsAndTheSnapshot) {
  TestApp app;
  EXPECT_EQ(error_of(app.call("nudges_pause", {{"minutes", 1441}})), "pause is at most a day");
  // The exact comparisons below need the fake clock to stand still between this reading and the
  // calls.
  const int64_t now = app.state().now().utc_ms;
  auto day = app.call("nudges_pause", {{"minutes", 1440}});
  ASSERT_TRUE(day);
  EXPECT_EQ((*day)["pausedUntilMs"], now + 1440 * 60'000LL);
  // A new pause replaces the running one even when it ends sooner: after a pause of 1440 minutes,
  // one of 5 ends at now plus 300,000 ms instead of keeping the later end.
  auto shorter = app.call("nudges_pause", {{"minutes", 5}});
  EXPECT_EQ((*shorter)["pausedUntilMs"], now + 5 * 60'000LL);
  // This moves the clock exactly onto the end of the pause. The pause must already read as null at
  // that instant, so its end is exclusive. Comparing the dumped text also fixes the order of the
  // keys.
  app.fake.clock.advance_ms(5 * 60'000);
  auto passed = app.call("quiet_get");
  EXPECT_EQ(passed->dump(), R"({"pausedUntilMs":null,"dnd":false,"wrappedUntil":null})");
}

TEST(Quiet, QuietModeSetsTheTrayItemStopsTheVoiceAndAPoisonedLockChangesNothing) {
  TestApp app;
  ASSERT_TRUE(app.call("dnd_set", {{"on", true}}));
  EXPECT_EQ(app.fake.shell_hooks.quiet_mode_check(), true);
  EXPECT_TRUE((*app.state().scheduler.state.lock())->dnd);
  ASSERT_TRUE(app.call("dnd_set", {{"on", false}}));
  EXPECT_EQ(app.fake.shell_hooks.quiet_mode_check(), false);

  // From here on, taking the scheduler's lock fails. The command must notice this before it
  // touches the tray item, which therefore keeps the false set by the previous call.
  app.state().scheduler.state.poison();
  EXPECT_EQ(error_of(app.call("dnd_set", {{"on", true}})), "database is busy after an earlier crash");
  EXPECT_EQ(app.fake.shell_hooks.quiet_mode_check(), false);
  EXPECT_EQ(error_of(app.call("quiet_get")), "database is busy after an earlier crash");
}

TEST(Day, WrongChoiceChangesNothingAndWrapRunsToTheNextActiveFrom) {
  TestApp app({2025, 1, 6, 17, 50});
  // Choices are matched by exact case, so "Wrap" is not "wrap". The refusal must come before any
  // answer for the day is stored.
  EXPECT_EQ(error_of(app.call("day_end_answer", {{"choice", "Wrap"}})), "unknown choice");
  EXPECT_FALSE((*app.state().scheduler.state.lock())->day_end.has_value());
  ASSERT_TRUE(app.call("day_end_answer", {{"choice", "wrap"}}));
  // Wrapping up at 17:50 on the 6th lasts until 08:00 on the 7th, the next time the active hours
  // begin. Resuming clears it at once.
  EXPECT_EQ((*app.call("quiet_get"))["wrappedUntil"], "2025-01-07T08:00");
  ASSERT_TRUE(app.call("day_end_answer", {{"choice", "resume"}}));
  EXPECT_TRUE((*app.call("quiet_get"))["wrappedUntil"].is_null());
}

TEST(Day, WindowsAndNextActiveFrom) {
  Prefs p;
  p.active_from = "08:00";
  p.active_until = "21:00";
  p.work_hours = true;
  // The work window runs over midnight and belongs to the day it starts on. With Friday as the one
  // work day, Saturday 05:00 is still Friday's shift, while Saturday 22:00 would start a Saturday
  // shift and is outside.
  p.work_from = "22:00";
  p.work_until = "06:00";
  p.work_days = {5};  // Friday
  // 2025-01-11 is a Saturday.
  EXPECT_TRUE(in_work_hours(p, {2025, 1, 11, 5, 0}));
  EXPECT_FALSE(in_work_hours(p, {2025, 1, 11, 22, 0}));
  // The window opens 15 minutes before work ends and closes 60 minutes after it. For an end at
  // 06:00 that is 05:45 up to, but not including, 07:00, so 05:44 and 07:00 itself get nothing.
  // The value returned is the end of work, not the edge of the window.
  auto end = day_end_window(p, {2025, 1, 11, 5, 45});
  ASSERT_TRUE(end);
  EXPECT_EQ(format_local_minute(*end), "2025-01-11T06:00");
  EXPECT_TRUE(day_end_window(p, {2025, 1, 11, 6, 59}));
  EXPECT_FALSE(day_end_window(p, {2025, 1, 11, 7, 0}));
  EXPECT_FALSE(day_end_window(p, {2025, 1, 11, 5, 44}));

  struct Case {
    LocalDateTime now;
    std::string want;
  };
  // The result lies strictly after the given time: 07:59 gives 08:00 the same day, but 08:00
  // itself already gives the next day. The last case carries over the end of the year.
  for (const Case& c : std::vector<Case>{{{2025, 1, 6, 7, 59}, "2025-01-06T08:00"},
                                         {{2025, 1, 6, 8, 0}, "2025-01-07T08:00"},
                                         {{2025, 12, 31, 23, 0}, "2026-01-01T08:00"}})
    EXPECT_EQ(format_local_minute(next_active_from(p, c.now)), c.want);
}

}  // namespace
}  // namespace nilora

namespace nilora {
namespace {

// Business day 2025-01-06 (at 09:00): which open tasks the greeting carries
// over and which the question counts as planned.
TEST(Day, OpenTaskCountsCarriedAndPlanned) {
  TestApp app;
  // Carried means open and from before today, by the planned day or, without one, by the day it
  // was made. So b, made today, is not carried, and f, planned for tomorrow, is in neither count
  // although it is old. Task d is in both: it is planned for today but was made earlier.
  app.exec(
      "INSERT INTO work_tasks (id, text, completed, created_at, updated_at, planned_for, created_day) VALUES "
      "('a', 'old unplanned', 0, 'x', 'x', NULL, '2025-01-05'),"
      "('b', 'new unplanned', 0, 'x', 'x', NULL, '2025-01-06'),"
      "('c', 'planned earlier', 0, 'x', 'x', '2025-01-03', '2025-01-03'),"
      "('d', 'planned today, made before', 0, 'x', 'x', '2025-01-06', '2025-01-04'),"
      "('e', 'planned today, made today', 0, 'x', 'x', '2025-01-06', '2025-01-06'),"
      "('f', 'planned tomorrow', 0, 'x', 'x', '2025-01-07', '2025-01-01'),"
      "('g', 'done', 1, 'x', 'x', '2025-01-06', '2025-01-01')");
  // Row h bears a delete mark, which has to keep it out of both counts.
  app.exec("INSERT INTO work_tasks (id, text, created_at, updated_at, deleted_at, created_day) VALUES "
           "('h', 'deleted', 'x', 'x', 'x', '2025-01-01')");
  auto counts = open_task_counts(app.conn(), {2025, 1, 6, 9, 0});
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->carried, 3u);  // a, c, d
  EXPECT_EQ(counts->planned, 2u);  // d, e
  EXPECT_EQ(planned_open_tasks(app.conn(), {2025, 1, 6, 9, 0}), 2u);
  // Before 04:00 the business day is still the day before.
  EXPECT_EQ(planned_open_tasks(app.conn(), {2025, 1, 7, 3, 59}), 2u);
}

}  // namespace
}  // namespace nilora
