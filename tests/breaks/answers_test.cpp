/*
 * Exercises how check-ins are answered and how missed ones are listed, cleared and made up, by
 * calling the commands and then reading the wellbeing_events rows, the scheduler's counters and
 * the sent events. A test first records shown rows, then answers them, and what was skipped or
 * dismissed becomes the missed list. Reading the events also empties their queue, so a bare read
 * before a step throws away what the setup announced. A check for no changes therefore covers just
 * the calls since the last read.
 */
#include "breaks/events.h"

#include "breaks_fixture.h"

namespace nilora::testing {
namespace {

class Answers : public BreaksTest {
 protected:
  // The database lock is held only inside this helper, so a command called next can take it. A
  // failed ASSERT leaves the helper, not the test that called it.
  void shown(NudgeKind kind, int64_t at_ms) {
    auto db = app.state().db.file.lock_and_check();
    ASSERT_TRUE(record_nudge_shown(**db, at_ms, kind));
  }
  // Gives the reply or the error as text, so one comparison covers both; "null" means the command
  // succeeded with nothing to say.
  std::string answer(const std::string& kind, const std::string& choice) {
    auto r = app.call("nudge_answer", {{"kind", kind}, {"choice", choice}});
    return r ? r->dump() : r.error();
  }
};

TEST_F(Answers, ALaterAnswerBringsTheKindBackAfterFifteenCountedMinutes) {
  ok("nudge_set", {{"kind", "stretch"}, {"enabled", true}, {"intervalMinutes", 10}});
  struct Case {
    std::string kind;
    int64_t count;
  };
  // "later" sets the counter to the interval less 900 seconds: move 1800 - 900 = 900, water 3600 -
  // 900 = 2700. Stretch, at 10 minutes, would give 600 - 900, so it stops at 0. Break keeps the
  // count it had.
  const std::vector<Case> cases = {{"move", 900}, {"water", 2700}, {"stretch", 0}, {"break", 77}};
  // A filler other than 0 tells a counter that was left alone from one that was set to 0.
  state().active_secs.fill(77);
  for (const Case& c : cases) {
    EXPECT_EQ(answer(c.kind, "later"), "null");
    EXPECT_EQ(state().active_secs[kind_index(*parse_nudge_kind(c.kind))], c.count) << c.kind;
  }
}

TEST_F(Answers, TheNewestOpenRowIsAnsweredAndRecoveryRowsNever) {
  const int64_t t = app.fake.clock.now().utc_ms;
  shown(NudgeKind::Eyes, t - 60'000);
  shown(NudgeKind::Eyes, t - 30'000);
  // Dated 2099, this row would win if the newest eyes row were picked without looking at
  // recovery_started_at.
  app.exec(
      "INSERT INTO wellbeing_events (id, kind, shown_at, created_at, updated_at, pending_cleared_at, recovery_started_at) "
      "VALUES ('r', 'eyes', '2099-01-01T00:00:00.000Z', 'x', 'x', 'x', 'x')");
  (void)changes();
  EXPECT_EQ(answer("eyes", "done"), "null");
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM wellbeing_events WHERE choice = 'done' AND shown_at = '" +
                      format_utc_iso(t - 30'000) + "'"),
            1);
  // The older eyes row and the recovery row both stay open.
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM wellbeing_events WHERE choice IS NULL"), 2);
  EXPECT_EQ(changes(), std::vector<std::string>{"activity"});
  // Choices match by exact case; a refused one writes no row and sends no event.
  EXPECT_EQ(answer("eyes", "Done"), "unknown choice");
  EXPECT_EQ(answer("eyes", ""), "unknown choice");
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM wellbeing_events WHERE choice IS NOT NULL"), 1);
  EXPECT_TRUE(changes().empty());
}

TEST_F(Answers, TheThirdSkipOrDismissalInARowAsksForLessOften) {
  // No check-in was recorded first, so the streak does not depend on an open row being found.
  EXPECT_EQ(answer("water", "skip"), "null");
  EXPECT_EQ(answer("water", "dismissed"), "null");
  EXPECT_EQ(answer("water", "skip"), R"({"type":"lessOften","kind":"water"})");
  EXPECT_EQ(answer("water", "skip"), "null") << "the streak starts again";
  // "done" ends the streak: the count runs 1, 0, 1, 2, and the dismissal below is the third in a
  // row.
  for (const char* c : {"skip", "done", "skip", "skip"}) EXPECT_EQ(answer("move", c), "null") << c;
  EXPECT_EQ(answer("move", "dismissed"), R"({"type":"lessOften","kind":"move"})");
}

// A "later" whose settings cannot be read leaves the row open, so that the
// page's retry still finds it.
TEST_F(Answers, AFailedLaterLeavesTheRowUnanswered) {
  shown(NudgeKind::Move, app.fake.clock.now().utc_ms);
  // Only the settings become unreadable; the events table still works, so the open row could have
  // been written.
  app.exec("ALTER TABLE wellbeing_settings RENAME TO wellbeing_settings_gone");
  wakes = 0;
  EXPECT_NE(answer("move", "later").find("database error"), std::string::npos);
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM wellbeing_events WHERE choice IS NULL"), 1);
  EXPECT_EQ(wakes, 0);
  EXPECT_TRUE(changes().empty());
}

TEST_F(Answers, PreviewShowsThePetAndRecordsNothing) {
  // Hidden first, so that the visibility checked below can only come from the preview.
  app.fake.window_visibility.hide("pet");
  (void)app.fake.events.take();
  EXPECT_TRUE(ok("nudge_preview", {{"kind", "break"}}).is_null());
  EXPECT_TRUE(app.fake.window_visibility.is_visible("pet"));
  auto events = app.fake.events.take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "pet");
  EXPECT_EQ(events[0].text, R"({"type":"nudgePreview","kind":"break"})");
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM wellbeing_events"), 0);
}

TEST_F(Answers, MissedBreaksAreListedClearedAndMadeUp) {
  const int64_t t = app.fake.clock.now().utc_ms;
  for (NudgeKind k : {NudgeKind::Move, NudgeKind::Eyes}) shown(k, t - 60'000);
  shown(NudgeKind::Move, t);
  // Answers go to the newest open row first: "skip" lands on the row at t, "dismissed" on the one
  // a minute older. The last count in this test relies on that.
  answer("move", "skip");
  answer("move", "dismissed");
  answer("eyes", "dismissed");
  auto listed = app.call("nudges_missed");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[0]["shownAt"], format_utc_iso(t)) << "newest first";
  EXPECT_EQ((*listed)[0].begin().key(), "id");
  const std::string newest_move = (*listed)[0]["id"];
  std::string old_move, eyes;
  // The two older rows share one shown_at, so they are told apart by kind and id and not by
  // position.
  for (const auto& m : *listed) {
    if (m["kind"] == "eyes") eyes = m["id"];
    else if (m["id"] != newest_move) old_move = m["id"];
  }
  (void)changes();

  // Neither id belongs to a water row, so nothing matches and no row is cleared.
  EXPECT_EQ(error_of("nudge_start_missed", {{"kind", "water"}, {"ids", {newest_move, eyes}}}),
            "No pending breaks to start");
  EXPECT_TRUE(changes().empty());
  // The eyes id is passed along with the move ids but is passed over, because its kind differs.
  // The reply is the id of the new recovery row.
  json id = ok("nudge_start_missed", {{"kind", "move"}, {"ids", {newest_move, old_move, eyes}}});
  ASSERT_TRUE(id.is_string());
  EXPECT_EQ(id.get<std::string>().size(), 32u);
  EXPECT_EQ(changes(), std::vector<std::string>{"activity"});
  EXPECT_EQ(ok("nudges_missed").size(), 1u) << "eyes stays";
  // Starting cleared the move rows, so the same id cannot be started twice.
  EXPECT_EQ(error_of("nudge_start_missed", {{"kind", "move"}, {"ids", {newest_move}}}), "No pending breaks to start");

  EXPECT_EQ(error_of("nudge_finish_missed", {{"id", id}, {"choice", "later"}}), "unknown choice");
  ok("nudge_finish_missed", {{"id", id}, {"choice", "skip"}});
  // A second finish succeeds without changing the stored outcome.
  ok("nudge_finish_missed", {{"id", id}, {"choice", "done"}});
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM wellbeing_events WHERE id = '" + id.get<std::string>() +
                      "' AND choice = 'skip'"),
            1)
      << "the first outcome stands";
  EXPECT_EQ(answer("move", "done"), "null");
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM wellbeing_events WHERE choice = 'done'"), 0)
      << "a recovery row is never answered as a check-in";

  // "dismissed" is a valid answer to a check-in but not a way to resolve a missed one.
  EXPECT_EQ(error_of("nudge_resolve_missed", {{"id", eyes}, {"choice", "dismissed"}}), "unknown choice");
  ok("nudge_resolve_missed", {{"id", eyes}, {"choice", "done"}});
  EXPECT_TRUE(ok("nudges_missed").empty());
  // The recovery row also holds "skip", so the last condition leaves it out and only the move row
  // shown at t is counted.
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM wellbeing_events WHERE choice = 'skip' AND pending_cleared_at IS NOT NULL "
                      "AND recovery_started_at IS NULL"),
            1)
      << "cleared rows keep their answers";
}

TEST_F(Answers, ClearingIsAllOrNothing) {
  const int64_t t = app.fake.clock.now().utc_ms;
  shown(NudgeKind::Move, t - 1000);
  shown(NudgeKind::Eyes, t);
  answer("move", "skip");
  answer("eyes", "skip");
  auto listed = ok("nudges_missed");
  ASSERT_EQ(listed.size(), 2u);
  app.exec(
      "CREATE TRIGGER no_eyes BEFORE UPDATE OF pending_cleared_at ON wellbeing_events WHEN NEW.kind = 'eyes' "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  (void)changes();
  // The list is newest first, so these ids name the move row and then the eyes row. The trigger
  // refuses only the eyes row, and the move row must still be listed afterwards.
  EXPECT_NE(error_of("nudges_clear_missed", {{"ids", {listed[1]["id"], listed[0]["id"]}}}).find("disk full"),
            std::string::npos);
  EXPECT_EQ(ok("nudges_missed").size(), 2u);
  EXPECT_TRUE(changes().empty());
  app.exec("DROP TRIGGER no_eyes");
  // An empty list is a success and still announces "activity".
  EXPECT_TRUE(ok("nudges_clear_missed", {{"ids", json::array()}}).is_null());
  EXPECT_EQ(changes(), std::vector<std::string>{"activity"});
  // An unknown id between two real ones is passed over and does not stop the rest.
  ok("nudges_clear_missed", {{"ids", {listed[1]["id"], "nope", listed[0]["id"]}}});
  EXPECT_TRUE(ok("nudges_missed").empty());
}

}  // namespace
}  // namespace nilora::testing
