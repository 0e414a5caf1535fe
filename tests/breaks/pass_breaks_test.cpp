/*
 * Runs scheduler passes directly against a clock moved by hand, to check what a pass counts,
 * offers and records. Tests write the scheduler's counters and due times straight into its state,
 * advance the clock and run one pass, which is quicker than living through whole intervals. SQL
 * triggers make the writes fail, and dropping the trigger lets the next pass show what was kept.
 */
#include "breaks_fixture.h"

namespace nilora::testing {
namespace {

class PassBreaks : public BreaksTest {
 protected:
  // A pass counts the time since the one before it, so this first pass gives each test its
  // starting point. Its events are thrown away.
  PassBreaks() {
    context(10);
    EXPECT_TRUE(tick());
    (void)app.fake.events.take();
  }
};

TEST_F(PassBreaks, CountingFollowsIdleTimeCallsAndGaps) {
  struct Case {
    const char* name;
    int64_t idle;
    bool mic;
    int64_t gap;
    std::array<int64_t, 5> added;
  };
  // The added seconds stand in kind order: move, eyes, water, stretch, break. A minute without
  // input stops all but water, while a microphone in use counts as presence however long the input
  // has been idle.
  const std::vector<Case> cases = {
      {"at work", 10, false, 59, {59, 59, 59, 59, 59}},
      {"idle a minute", 65, false, 60, {0, 0, 60, 0, 0}},
      {"idle in a call", 65, true, 60, {60, 60, 60, 60, 60}},
  };
  for (const Case& c : cases) {
    ContextAnswers a;
    a.mic_in_use = c.mic;
    context(c.idle, a);
    const auto before = state().active_secs;
    // The extra 400 ms must be dropped and not carried over; carried, they would add a second by
    // the third case.
    app.fake.clock.advance_ms(c.gap * 1000 + 400);
    ASSERT_TRUE(tick());
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(state().active_secs[i] - before[i], c.added[i]) << c.name << " " << i;
  }
  state().active_secs = {5, 5, 5, 5, 5};
  context(10);
  // One millisecond over the limit. Water alone keeps its count, the others start again from 0.
  app.fake.clock.advance_ms(180'001);
  ASSERT_TRUE(tick());
  EXPECT_EQ(state().active_secs, (std::array<int64_t, 5>{0, 0, 5, 0, 0})) << "a gap over three minutes is an absence";
}

// The rows of a check-in are written before the scheduler's memory changes:
// when they cannot be written the check-in stays pending for the next pass.
TEST_F(PassBreaks, ACheckInThatCannotBeRecordedStaysPending) {
  // Move, water and break stand exactly at their recommended intervals, so the next pass finds all
  // three due.
  state().active_secs = {1800, 0, 3600, 0, 7200};
  app.exec(
      "CREATE TRIGGER full BEFORE INSERT ON wellbeing_events WHEN NEW.kind = 'break' "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  app.fake.clock.advance_ms(60'000);
  auto failed = tick();
  ASSERT_FALSE(failed);
  EXPECT_EQ(state().pending_kinds, (std::vector<NudgeKind>{NudgeKind::Move, NudgeKind::Water, NudgeKind::Break}));
  EXPECT_FALSE(state().break_shown);
  // The 60 seconds were counted before the write failed, and the counter was not reset.
  EXPECT_EQ(state().active_secs[kind_index(NudgeKind::Move)], 1860);
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM wellbeing_events"), 0);
  EXPECT_TRUE(nudges().empty());

  app.exec("DROP TRIGGER full");
  app.fake.clock.advance_ms(60'000);
  ASSERT_TRUE(tick());
  // Break goes out alone and takes the pending move with it; water stays pending for a later pass.
  EXPECT_EQ(nudges(), std::vector<std::vector<std::string>>{{"break"}});
  EXPECT_EQ(state().pending_kinds, std::vector<NudgeKind>{NudgeKind::Water});
  EXPECT_TRUE(state().break_shown);
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM wellbeing_events WHERE kind = 'break'"), 1);
}

TEST_F(PassBreaks, AnAfterCallOfferThatCannotBeRecordedKeepsWaiting) {
  state().after_call_due_at = app.fake.clock.now().utc_ms;
  app.exec("CREATE TRIGGER full BEFORE INSERT ON wellbeing_events BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  app.fake.clock.advance_ms(60'000);
  ASSERT_FALSE(tick());
  EXPECT_TRUE(state().after_call_due_at.has_value());
  EXPECT_FALSE(state().last_after_call_at.has_value());
  app.exec("DROP TRIGGER full");
  app.fake.clock.advance_ms(60'000);
  ASSERT_TRUE(tick());
  // One offer writes a row for each kind in it.
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM wellbeing_events"), 2);
  EXPECT_FALSE(state().after_call_due_at.has_value());
}

TEST_F(PassBreaks, NothingIsOfferedWhilePausedAndKindsDueTogetherShareOneCheckIn) {
  state().active_secs = {1800, 1800, 0, 0, 0};
  // The pause covers the first pass, at 60 seconds, and is over by the second, at 180. Neither gap
  // is long enough to reset the counters.
  state().paused_until = app.fake.clock.now().utc_ms + 120'000;
  app.fake.clock.advance_ms(60'000);
  ASSERT_TRUE(tick());
  EXPECT_TRUE(state().pending_kinds.empty());
  EXPECT_TRUE(nudges().empty());
  EXPECT_EQ(ok("nudges_status")[0]["nextInMinutes"], nullptr);

  app.fake.clock.advance_ms(120'000);
  ASSERT_TRUE(tick());
  EXPECT_EQ(nudges(), (std::vector<std::vector<std::string>>{{"move", "eyes"}}));
  // Two rows with one shown_at are one check-in.
  EXPECT_EQ(app.count("SELECT COUNT(DISTINCT shown_at) FROM wellbeing_events"), 1);
  EXPECT_EQ(app.count("SELECT COUNT(*) FROM wellbeing_events"), 2);
}

}  // namespace
}  // namespace nilora::testing
