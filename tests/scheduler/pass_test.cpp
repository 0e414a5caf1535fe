// Scheduler passes driven through the fake clock and context.
#include <gtest/gtest.h>

#include <algorithm>

#include "scheduler/windows.h"
#include "scheduler_fixture.h"

namespace nilora::testing {
namespace {

using Json = nlohmann::json;

class PassTest : public SchedulerScenario {};

// An away pass at T with `idle` seconds idle marks the absence from T - idle;
// the return pass comes `back_secs` after that start.
TEST_F(PassTest, WelcomeBackAfterAnAbsence) {
  struct Case {
    const char* name;
    int64_t back_secs;
    // An SQL expression assigned to the enabled column of each row: "1" turns every kind on, while
    // the comparison yields 1 for water and 0 for the others.
    const char* enabled_sql;  // which break kinds are on
    const char* chattiness;
    // A JSON null still expects a message, one that names no length. The discarded value cannot
    // come from parsed JSON, so it is free to mean that no message is expected.
    Json expected;  // the message's breakMinutes, or discarded for no message
    bool paused = false;
  };
  // The length is named up to and including 120 minutes and left out for 180. It is also left out
  // when water is the one break kind switched on, though the welcome itself is still sent. A quiet
  // robot or a pause drops the message altogether.
  const Case cases[] = {
      {"90 minutes with body breaks on", 90 * 60, "1", "normal", Json(90)},
      {"90 minutes with only water on", 90 * 60, "kind = 'water'", "normal", Json(nullptr)},
      {"exactly 2 hours", 120 * 60, "1", "normal", Json(120)},
      {"3 hours", 180 * 60, "1", "normal", Json(nullptr)},
      {"5 minutes", 5 * 60, "1", "normal", Json(5)},
      {"quiet robot", 90 * 60, "1", "quiet", Json(Json::value_t::discarded)},
      {"check-ins paused", 90 * 60, "1", "normal", Json(Json::value_t::discarded), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    sql(std::string("UPDATE wellbeing_settings SET enabled = (") + c.enabled_sql + ");" +
        "UPDATE pet_progress SET chattiness = '" + c.chattiness + "';");
    // Rows share the fixture, so the state is emptied to keep one row's last message from holding
    // back the next by its spacing.
    edit_state([](SchedulerState& s) { s = SchedulerState{}; });
    context(10);
    tick();
    advance(60);
    context(300);
    tick();
    EXPECT_TRUE(state().away_since.has_value());
    (void)events();
    // The absence already counts 300 seconds when it is noticed, so 90 minutes need 5400 - 300 =
    // 5100 more. The five-minute row advances by 0 and returns at the same clock time.
    advance(c.back_secs - 300);
    if (c.paused) {
      const int64_t until = fake_.clock.now().utc_ms + 600'000;
      edit_state([&](SchedulerState& s) { s.paused_until = until; });
    }
    context(5);
    tick();
    const auto msgs = messages(events());
    if (c.expected.is_discarded()) {
      EXPECT_TRUE(msgs.empty());
      // The welcome is used up even though nothing was shown, so it cannot appear late once the
      // pause ends.
      EXPECT_FALSE(state().welcome_until.has_value()) << "a dropped welcome is consumed";
    } else {
      ASSERT_EQ(msgs.size(), 1u);
      EXPECT_EQ(msgs[0]["type"], "welcomeBack");
      EXPECT_EQ(msgs[0]["breakMinutes"], c.expected);
      // A welcome counts as a prompt, so later messages keep their distance from it.
      EXPECT_EQ(state().last_prompt_at, fake_.clock.now().utc_ms);
    }
  }
}

TEST_F(PassTest, WelcomeWaitsForAPauseInTypingAndExpiresAfterTwoMinutes) {
  context(10);
  tick();
  advance(60);
  context(400);
  tick();
  advance(600);
  context(1);  // typing: armed but not shown
  tick();
  EXPECT_TRUE(messages(events()).empty());
  ASSERT_TRUE(state().welcome_until.has_value());
  // While a message waits only for the hands to rest, the pass asks to be run again after 2
  // seconds instead of the usual minute.
  EXPECT_EQ(state().retry_secs, 2);
  // 30 seconds is well inside the two minutes the welcome stays armed, and 4 seconds without input
  // are enough of a pause to show it.
  advance(30);
  context(4);
  tick();
  auto msgs = messages(events());
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0]["type"], "welcomeBack");

  // A second absence whose welcome never finds a pause within two minutes is dropped.
  advance(60);
  context(400);
  tick();
  advance(600);
  context(1);
  tick();
  // One second beyond the two minutes. The pause is now long enough for a message, so the expired
  // time is what stops it.
  advance(121);
  context(4);
  tick();
  EXPECT_TRUE(messages(events()).empty());
  EXPECT_FALSE(state().welcome_until.has_value());
}

TEST_F(PassTest, LongGapResetsCountersButKeepsWaterAndOffersNoWelcome) {
  context(10);
  tick();
  // Water pending for a short while only, so that it is not yet dropped.
  edit_state([now = fake_.clock.now().utc_ms](SchedulerState& s) {
    // Each counter gets its own value so that the result shows which one survived: the third keeps
    // its 300 and the others go to zero. The pending list is cut in the same way, from Move and
    // Water to Water.
    s.active_secs = {100, 200, 300, 400, 500};
    s.pending_kinds = {NudgeKind::Move, NudgeKind::Water};
    s.pending_since = now;
    s.break_shown = true;
    s.in_call_since = 5;
    s.after_call_due_at = 6;
  });
  const int64_t previous = state().last_tick_at.value();
  // Passes are normally at most a minute apart, so four minutes without one is treated as a gap in
  // which nobody was active, and the counters built up before it no longer hold.
  advance(240);  // the machine slept four minutes
  context(2);     // back, yet not at a pause: the water waits
  tick();
  const SchedulerState s = state();
  EXPECT_EQ(s.active_secs, (std::array<int64_t, 5>{0, 0, 300, 0, 0}));
  EXPECT_EQ(s.pending_kinds, std::vector<NudgeKind>{NudgeKind::Water});
  EXPECT_TRUE(s.pending_since.has_value());
  EXPECT_FALSE(s.break_shown);
  EXPECT_FALSE(s.in_call_since || s.after_call_due_at);
  EXPECT_FALSE(s.away_since.has_value()) << "taken again in the same pass";
  EXPECT_FALSE(s.welcome_until.has_value()) << "back after " << (fake_.clock.now().utc_ms - previous) << " ms";
  EXPECT_TRUE(messages(events()).empty());
}

TEST_F(PassTest, DaysTogetherMilestonesAndGreeting) {
  struct Case {
    int64_t reached;
    bool milestone;
  };
  // The rows beside the milestones matter as much as the milestones: 2, 4 and 366 must count the
  // day and stay silent.
  const Case cases[] = {{2, false}, {3, true}, {4, false}, {7, true},   {14, true},
                        {30, true}, {50, true}, {100, true}, {365, true}, {366, false}};
  // Outside the active hours the greeting waits, so it stays to be looked at.
  sql("INSERT INTO preferences (id, key, value, created_at, updated_at) VALUES "
      "('p1', 'activeFrom', '\"16:00\"', 'x', 'x'), ('p2', 'activeUntil', '\"23:00\"', 'x', 'x')");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reached);
    restart();
    edit_state([](SchedulerState& s) { s = SchedulerState{}; });
    // Stores one day less than the row expects and a last visit on the day before, so the first
    // pass on 4 March adds exactly one.
    sql("UPDATE pet_progress SET days_together = " + std::to_string(c.reached - 1) +
        ", last_seen_local = '2026-03-03'");
    context(10);
    tick();
    EXPECT_EQ(sql_int("SELECT days_together FROM pet_progress"), c.reached);
    auto msgs = messages(events());
    if (c.milestone) {
      ASSERT_EQ(msgs.size(), 1u);
      EXPECT_EQ(msgs[0], Json({{"type", "milestone"}, {"days", c.reached}}));
    } else {
      EXPECT_TRUE(msgs.empty());
    }
    ASSERT_TRUE(state().day_start.has_value());
    EXPECT_EQ(state().day_start->day, "2026-03-04");
    EXPECT_TRUE(state().day_start->greet_now) << "the first pass of the run greets at once";

    // Same day, another pass and a restart: the count stays.
    advance(60);
    tick();
    // The restart drops what the scheduler keeps in memory, so the unchanged count shows that the
    // stored last visit is what prevents counting the day twice.
    restart();
    tick();
    EXPECT_EQ(sql_int("SELECT days_together FROM pet_progress"), c.reached);
  }
}

TEST_F(PassTest, ANewDayWhoseCountFailedToStoreIsCountedByTheNextPass) {
  edit_state([](SchedulerState& s) { s = SchedulerState{}; });
  // The trigger makes each update of the progress row fail while reads still work, so the pass
  // sees the new day but cannot store it.
  sql("UPDATE pet_progress SET days_together = 2, last_seen_local = '2026-03-03';"
      "CREATE TRIGGER refuse_count BEFORE UPDATE ON pet_progress BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  context(10);
  // A failed store must not leave the day marked as handled in memory. If it did, the next pass
  // would take 4 March as already counted, and both the third day and its milestone would be lost.
  ASSERT_FALSE(scheduler_tick(app()));
  EXPECT_EQ(sql_int("SELECT days_together FROM pet_progress"), 2);

  sql("DROP TRIGGER refuse_count");
  advance(5);
  tick();
  EXPECT_EQ(sql_int("SELECT days_together FROM pet_progress"), 3);
  const auto msgs = messages(events());
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0], Json({{"type", "milestone"}, {"days", 3}}));
}

TEST_F(PassTest, FirstDayPreparesNoGreetingAndMidnightGreetingWaits) {
  context(10);
  tick();
  // On the very first day there is no earlier visit to greet the user back from, so nothing is
  // prepared.
  EXPECT_FALSE(state().day_start.has_value());
  at(23, 59);
  tick();
  // Two minutes after 23:59 it is 00:01 on 5 March. The greeting is prepared for the new day but
  // not marked for now, unlike the one made by the first pass of a run.
  advance(120);  // past midnight, passes keep running
  tick();
  ASSERT_TRUE(state().day_start.has_value());
  EXPECT_EQ(state().day_start->day, "2026-03-05");
  EXPECT_FALSE(state().day_start->greet_now);
}

TEST_F(PassTest, ReturnAfterFiveHoursMarksTheGreetingAndArmsNoWelcome) {
  // Outside the active hours the greeting waits, so it stays to be looked at.
  sql("INSERT INTO preferences (id, key, value, created_at, updated_at) VALUES "
      "('p1', 'activeFrom', '\"16:00\"', 'x', 'x'), ('p2', 'activeUntil', '\"23:00\"', 'x', 'x')");
  context(10);
  tick();
  // Places a greeting that is not yet due, so that the change of its mark below can come only from
  // the long absence.
  edit_state([](SchedulerState& s) { s.day_start = DayStart{"2026-03-04", false}; });
  advance(60);
  context(400);
  tick();
  // With the 400 seconds already idle the absence is a little over five hours. At that length the
  // day's greeting takes the place of the welcome, whereas the three-hour row in the first test
  // still got a welcome.
  advance(5 * 3600);
  context(5);
  tick();
  ASSERT_TRUE(state().day_start.has_value());
  EXPECT_TRUE(state().day_start->greet_now);
  EXPECT_FALSE(state().welcome_until.has_value());
  EXPECT_TRUE(messages(events()).empty());
}

TEST_F(PassTest, MilestoneWaitsForSpacingPauseAndIdleTime) {
  struct Case {
    const char* name;
    int64_t idle;
    std::optional<int64_t> last_prompt_ago_ms;
    bool paused;
    bool shown;
  };
  // Ten seconds idle is the state in which a message may appear: 2 seconds counts as typing and
  // 300 as away. With the default spacing of ten minutes, a prompt 420,000 ms ago blocks and one
  // 600,000 ms ago, exactly the limit, does not.
  const Case cases[] = {
      {"free", 10, std::nullopt, false, true},
      {"typing", 2, std::nullopt, false, false},
      {"away", 300, std::nullopt, false, false},
      {"spacing not met", 10, 420'000, false, false},
      {"spacing met", 10, 600'000, false, true},
      {"paused", 10, std::nullopt, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    const int64_t now = fake_.clock.now().utc_ms;
    edit_state([&](SchedulerState& s) {
      s = SchedulerState{};
      // Today's date and a last pass at the present moment keep the pass from counting a new day
      // or seeing a gap, either of which would disturb the milestone set here.
      s.current_day = "2026-03-04";
      s.last_tick_at = now;
      s.milestone = 7;
      if (c.last_prompt_ago_ms) s.last_prompt_at = now - *c.last_prompt_ago_ms;
      if (c.paused) s.paused_until = now + 60'000;
    });
    context(c.idle);
    tick();
    EXPECT_EQ(messages(events()).size(), c.shown ? 1u : 0u);
    // A message that could not be shown has to stay in the state for a later pass; one that was
    // shown is removed.
    EXPECT_EQ(state().milestone.has_value(), !c.shown);
  }
}

TEST_F(PassTest, SpacingFollowsTheShortestEnabledInterval) {
  struct Case {
    const char* settings;
    int64_t ms;
  };
  // With move at 20 minutes and eyes at 45, the 20 decides and gives ten minutes between prompts.
  // Water alone at 5 minutes gives five, and with no kind enabled the spacing is ten again. In the
  // second statement the first equals sign assigns and the second compares, which leaves water as
  // the one enabled kind.
  const Case cases[] = {
      {"UPDATE wellbeing_settings SET enabled = kind IN ('move','eyes'), interval_minutes = "
       "CASE kind WHEN 'move' THEN 20 ELSE 45 END",
       600'000},
      {"UPDATE wellbeing_settings SET enabled = kind = 'water', interval_minutes = 5", 300'000},
      {"UPDATE wellbeing_settings SET enabled = 0", 600'000},
  };
  for (const auto& c : cases) {
    sql(c.settings);
    tick();
    EXPECT_EQ(spacing_ms(state().min_interval_ms), c.ms) << c.settings;
  }
}

TEST_F(PassTest, SleepFollowsRemindersFocusRetriesAndHolds) {
  struct Case {
    const char* name;
    std::function<void(PassTest&)> arrange;
    int64_t sleep;
  };
  // The due time is written to both due columns, and the random id lets a case add several rows.
  // The text ends in a semicolon so that another statement can follow it.
  const auto reminder = [](const char* due) {
    return std::string("INSERT INTO reminders (id, text, due_local, status, next_due_local, created_at, updated_at) "
                       "VALUES (lower(hex(randomblob(16))), 'r', '") +
           due + "', 'active', '" + due + "', 'x', 'x');";
  };
  // The sleep is the shortest of several wishes, never above 60 here. From 10:00:30 a reminder at
  // 10:01 leaves 30 seconds, while one in two hours changes nothing. A snooze until 10:00 seen at
  // 09:59:40 leaves 20, although the reminder itself is due at noon. The 500 ms left of a focus
  // run are rounded up to 1, since a sleep of 0 would spin.
  const Case cases[] = {
      {"nothing due", [](PassTest&) {}, 60},
      {"reminder in 30 seconds", [&](PassTest& t) { t.at(10, 0, 30); t.sql(reminder("2026-03-04T10:01")); }, 30},
      {"reminder in 2 hours", [&](PassTest& t) { t.sql(reminder("2026-03-04T12:00")); }, 60},
      {"unreadable due time ignored", [&](PassTest& t) { t.sql(reminder("2026-02-30T09:00")); }, 60},
      {"snoozed earlier than due",
       [](PassTest& t) {
         t.sql("INSERT INTO reminders (id, text, due_local, status, next_due_local, snoozed_until_local, created_at, "
               "updated_at) VALUES ('a', 'r', '2026-03-04T12:00', 'active', '2026-03-04T12:00', '2026-03-04T10:00', "
               "'x', 'x'); UPDATE reminders SET snoozed_until_local = '2026-03-04T10:00'");
         t.at(9, 59, 40);
       },
       20},
      {"done reminders do not count",
       [&](PassTest& t) { t.sql(reminder("2026-03-04T10:00") + "UPDATE reminders SET status = 'done';"); }, 60},
      {"focus ends in 500 ms",
       [](PassTest& t) {
         const int64_t now = t.fake_.clock.now().utc_ms;
         t.edit_state([&](SchedulerState& s) {
           s.focus_loaded = true;
           s.focus = FocusRun{FocusSession{"f", "x", 25, std::nullopt}, now + 500, 25};
         });
       },
       1},
      {"held reminders while in a call",
       [](PassTest& t) {
         t.edit_state([](SchedulerState& s) { s.held_ids = {"a"}; });
         ContextAnswers a;
         a.mic_in_use = true;
         t.context(10, a);
       },
       15},
      {"milestone waits 7 of 10 minutes spacing",
       [](PassTest& t) {
         const int64_t now = t.fake_.clock.now().utc_ms;
         t.edit_state([&](SchedulerState& s) {
           s.milestone = 7;
           s.last_prompt_at = now - 420'000;
         });
       },
       60},  // 181 s is the hint, the sleep stays within 60
      {"milestone waits for typing to pause",
       [](PassTest& t) {
         t.edit_state([](SchedulerState& s) { s.milestone = 7; });
         t.context(1);
       },
       2},
      {"milestone waits through a call without hurrying",
       [](PassTest& t) {
         t.edit_state([](SchedulerState& s) { s.milestone = 7; });
         ContextAnswers a;
         a.cam_in_use = true;
         t.context(10, a);
       },
       60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    // Reminders are stored and survive the restart, so a row left by an earlier case would shorten
    // the sleep of the next.
    sql("DELETE FROM reminder_events; DELETE FROM reminders");
    at(10, 0, 0);
    edit_state([](SchedulerState& s) {
      s = SchedulerState{};
      s.current_day = "2026-03-04";
    });
    context(10);
    // Runs after the common setup because several cases replace the clock, the idle time or the
    // context answers set just above.
    c.arrange(*this);
    EXPECT_EQ(tick(), c.sleep);
  }
}

TEST_F(PassTest, RetryHintCountsTheSecondsUntilSpacingAllows) {
  const int64_t now = fake_.clock.now().utc_ms;
  edit_state([&](SchedulerState& s) {
    s.current_day = "2026-03-04";
    s.milestone = 7;
    s.last_prompt_at = now - 420'000;
  });
  context(10);
  tick();
  // Of the ten minutes of spacing 420 seconds have passed, which leaves 180. The hint adds one
  // second so that the next pass falls after the limit.
  EXPECT_EQ(state().retry_secs, 181);

  // Waiting only for a pause in typing hurries for ten minutes, then stops.
  edit_state([](SchedulerState& s) { s.last_prompt_at.reset(); });
  context(1);
  tick();
  EXPECT_EQ(state().retry_secs, 2);
  // At 599 seconds the short retries go on and at 600 they end, so somebody who types for a long
  // time does not keep the scheduler waking every 2 seconds. The milestone itself is not dropped
  // by this; just the hint disappears, and the sleep is back at 60.
  advance(599);
  tick();
  EXPECT_EQ(state().retry_secs, 2);
  advance(1);
  tick();
  EXPECT_EQ(state().retry_secs, std::nullopt);
  EXPECT_EQ(tick(), 60);
}

TEST_F(PassTest, PetStateIsSentOnlyWhenItChanges) {
  context(10);
  tick();
  EXPECT_EQ(count(events(), "pet://state"), 0) << "the initial state equals the stored one";
  tick();
  EXPECT_EQ(count(events(), "pet://state"), 0);

  // The pause is part of the state sent to the pet, so setting it is a change and must produce
  // exactly one event. The pass after it finds the same state and sends none.
  const int64_t until = fake_.clock.now().utc_ms + 3'600'000;
  edit_state([&](SchedulerState& s) { s.paused_until = until; });
  tick();
  auto evs = events();
  ASSERT_EQ(count(evs, "pet://state"), 1);
  EXPECT_EQ(evs[0].target, "pet");
  // Compared as text, so the order of the members and the way null is written are checked along
  // with the values.
  EXPECT_EQ(evs[0].text,
            R"({"meeting":false,"dnd":false,"focus":null,"held":0,"resting":false,"lowMotion":false,"away":false,"nudgesPausedUntilMs":)" +
                std::to_string(until) + "}");
  tick();
  EXPECT_EQ(count(events(), "pet://state"), 0);

  // Quiet mode stops the robot's voice before the state goes out.
  {
    // The lock is held in its own block so that it is free again before the pass, which works on
    // the same voice state. Both tracks start at sample 0 and the clock does not move, so neither
    // can simply have run out by the time of the check.
    auto v = app().voice.state.lock();
    (*v)->voice_track = VoiceTrack{std::vector<int16_t>(240'000), 0, 100};
    (*v)->ui_track = VoiceTrack{std::vector<int16_t>(240'000), 0, 100};
  }
  (void)fake_.sound_stops.take_log();
  edit_state([](SchedulerState& s) { s.dnd = true; });
  tick();
  EXPECT_EQ(count(events(), "pet://state"), 1);
  // The log was emptied before the pass, so this single entry is the pass's own: the voice was
  // stopped and the other track was left alone.
  EXPECT_EQ(fake_.sound_stops.take_log(), std::vector<std::string>{"voice"});
  {
    auto v = app().voice.state.lock();
    EXPECT_FALSE((*v)->voice_track.has_value());
    EXPECT_TRUE((*v)->ui_track.has_value()) << "interface sounds play on";
  }
}

TEST_F(PassTest, PetStateReflectsContextPauseAndRest) {
  struct Case {
    const char* name;
    ContextAnswers ctx;
    int64_t idle;
    int hour;
    bool paused;
    // Lists just the members that differ from the default state. The word "pause" stands in for a
    // time that depends on the clock and is filled in when the row runs.
    Json expected;
  };
  // Builds the answers inside a table row by changing a default set, so a row names the one probe
  // answer it is about.
  auto with = [](auto edit) {
    ContextAnswers a;
    edit(a);
    return a;
  };
  // 400 idle seconds would normally mean away, but with the microphone in use they count as a
  // meeting, since people sit still in calls. The system's quiet time is also shown as a meeting.
  // Battery saver and a remote session both reduce motion. At 21:00 exactly the robot rests
  // already, because the end of the break hours is excluded.
  const Case cases[] = {
      {"away by idle", {}, 300, 10, false, Json({{"away", true}})},
      {"idle in a call is not away", with([](auto& a) { a.mic_in_use = true; }), 400, 10, false,
       Json({{"meeting", true}})},
      {"not present", with([](auto& a) { a.not_present = true; }), 0, 10, false, Json({{"away", true}})},
      {"quiet time", with([](auto& a) { a.quiet_time = true; }), 10, 10, false, Json({{"meeting", true}})},
      {"battery saver", with([](auto& a) { a.battery_saver = true; }), 10, 10, false, Json({{"lowMotion", true}})},
      {"remote", with([](auto& a) { a.remote_session = true; }), 10, 10, false, Json({{"lowMotion", true}})},
      {"before break hours", {}, 10, 7, false, Json({{"resting", true}})},
      {"at the end of break hours", {}, 10, 21, false, Json({{"resting", true}})},
      {"paused", {}, 10, 10, true, Json({{"nudgesPausedUntilMs", "pause"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    at(c.hour, 0);
    const int64_t now = fake_.clock.now().utc_ms;
    edit_state([&](SchedulerState& s) {
      s = SchedulerState{};
      s.current_day = "2026-03-04";
      if (c.paused) s.paused_until = now + 60'000;
    });
    context(c.idle, c.ctx);
    tick();
    Json expected = Json::parse(pet_state_payload(PetState{}));
    // Starts from the payload of a default state and overwrites the listed members, so the
    // comparison also catches a member that changed without being expected to.
    for (auto& [k, v] : c.expected.items()) expected[k] = v == "pause" ? Json(now + 60'000) : v;
    auto held = app().scheduler.state.lock();
    EXPECT_EQ(Json::parse(pet_state_payload((*held)->pet_snapshot)), expected);
  }
}

TEST_F(PassTest, OverridingBreakHoursAndWrapUpRest) {
  sql("INSERT INTO preferences (id, key, value, created_at, updated_at) VALUES "
      "('a', 'activeFrom', '\"22:00\"', 'x', 'x'), ('b', 'activeUntil', '\"06:00\"', 'x', 'x')");
  context(10);
  at(23, 0);
  tick();
  EXPECT_FALSE(state().pet_snapshot.resting) << "break hours over midnight";
  // Noon lies outside 22:00 to 06:00, the reverse of the default hours, so resting here shows that
  // the stored window is used.
  at(12, 0);
  tick();
  EXPECT_TRUE(state().pet_snapshot.resting);
  edit_state([](SchedulerState& s) {
    // Work done before the rest must not count towards a break after it, so a resting pass sets
    // the five counters to zero and empties the pending list.
    s.active_secs.fill(9);
    s.pending_kinds = {NudgeKind::Eyes};
  });
  tick();
  EXPECT_EQ(state().active_secs, (std::array<int64_t, 5>{}));
  EXPECT_TRUE(state().pending_kinds.empty());

  sql("UPDATE preferences SET value = '\"08:00\"'");  // equal ends break a rule: the default hours
  // With the default hours back in force, noon alone would no longer mean resting. The wrap-up
  // until 12:30 is therefore the reason for the rest seen next.
  edit_state([](SchedulerState& s) { s.wrapped_until = LocalDateTime{2026, 3, 4, 12, 30}; });
  tick();
  EXPECT_TRUE(state().pet_snapshot.resting) << "wrapped up";
  // The end is exclusive: at 12:30 itself the wrap-up is over, and the pass clears the stored time
  // as well.
  at(12, 30);
  tick();
  EXPECT_FALSE(state().wrapped_until.has_value());
  EXPECT_FALSE(state().pet_snapshot.resting);
}

// The pass reads the settings as every reader does: one stored value of the
// wrong type or breaking a rule gives it the default record.
TEST_F(PassTest, ADamagedSettingGivesThePassTheDefaultRecord) {
  sql("INSERT INTO preferences (id, key, value, created_at, updated_at) VALUES "
      "('a', 'activeFrom', '\"22:00\"', 'x', 'x'), ('b', 'activeUntil', '\"06:00\"', 'x', 'x')");
  context(10);
  at(23, 0);
  tick();
  EXPECT_FALSE(state().pet_snapshot.resting) << "break hours over midnight";
  // 23:00 is inside the stored hours and outside the default ones, so the robot starts to rest
  // although the hours were not touched. One bad robot size, a text or a number the rules refuse,
  // replaces the whole record.
  for (const char* damaged : {"'\"big\"'", "'127'"}) {
    SCOPED_TRACE(damaged);
    // The earlier round's row is removed first so that each round tests a single damaged value.
    sql(std::string("DELETE FROM preferences WHERE key = 'robotSize'; INSERT INTO preferences (id, key, value, "
                    "created_at, updated_at) VALUES ('c', 'robotSize', ") +
        damaged + ", 'x', 'x')");
    tick();
    EXPECT_TRUE(state().pet_snapshot.resting) << "default hours, 08:00 to 21:00";
  }
}

TEST_F(PassTest, FullScreenHidesAndRestoresOnlyWhatThePassHid) {
  // One pass: the user's action comes first, then the full-screen answer, then the pass, and the
  // window states are compared afterwards.
  struct Step {
    bool busy;
    std::function<void(PassTest&)> user;  // what the user does before this pass
    bool pet_visible;
    std::vector<bool> stickies_visible;  // sticky-a, sticky-b
    // An upper limit and not an exact value: 15 means the pass has to look again soon, so that
    // windows it hid come back quickly.
    int64_t max_sleep;
  };
  struct Case {
    const char* name;
    bool pet_visible_at_start;
    bool show_only_when_needed;
    std::vector<Step> steps;
  };
  auto nothing = [](PassTest&) {};
  // The pass brings back what it hid itself, and a user's choice in between wins. A note shown
  // during full screen stays visible, and the other note then remains hidden afterwards. A pet
  // that was hidden before full screen began is not shown at its end, and neither is one set to
  // appear only when needed. Once the user shows the pet again, the short sleep is no longer
  // required.
  const Case cases[] = {
      {"hidden during full screen, shown after",
       true,
       false,
       {{true, nothing, false, {false, false}, 15},
        {true, nothing, false, {false, false}, 15},
        {false, nothing, true, {true, true}, 60}}},
      {"pet kept hidden afterwards when shown only when needed",
       true,
       true,
       {{true, nothing, false, {false, false}, 15}, {false, nothing, false, {true, true}, 60}}},
      {"a sticky note brought back during full screen stays and keeps the others hidden",
       true,
       false,
       {{true, nothing, false, {false, false}, 15},
        {true, [](PassTest& t) { (void)t.fake_.window_visibility.show("sticky-a"); }, false, {true, false}, 15},
        {false, nothing, true, {true, false}, 60}}},
      {"a pet hidden by someone else is never shown",
       false,
       false,
       {{true, nothing, false, {false, false}, 60}, {false, nothing, false, {true, true}, 60}}},
      {"the user shows the pet during full screen",
       true,
       false,
       {{true, nothing, false, {false, false}, 15},
        {true, [](PassTest& t) { (void)t.fake_.window_visibility.show("pet"); }, true, {false, false}, 60},
        {false, nothing, true, {true, true}, 60}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    sql(std::string("DELETE FROM preferences; INSERT INTO preferences (id, key, value, created_at, updated_at) "
                    "VALUES ('a', 'showOnlyWhenNeeded', '") +
        (c.show_only_when_needed ? "true" : "false") + "', 'x', 'x')");
    (void)fake_.window_visibility.show("sticky-a");
    (void)fake_.window_visibility.show("sticky-b");
    fake_.shell_hooks.open_sticky("sticky-b");  // the shell lists it too: counted once
    if (c.pet_visible_at_start)
      (void)fake_.window_visibility.show("pet");
    else
      (void)fake_.window_visibility.hide("pet");
    int n = 0;
    for (const auto& step : c.steps) {
      SCOPED_TRACE(++n);
      // Has to happen before the pass so that the pass finds the window changed since it last hid
      // it.
      step.user(*this);
      ContextAnswers a;
      a.busy = step.busy;
      context(10, a);
      EXPECT_LE(tick(), step.max_sleep);
      EXPECT_EQ(fake_.window_visibility.is_visible("pet"), step.pet_visible);
      EXPECT_EQ(fake_.window_visibility.is_visible("sticky-a"), step.stickies_visible[0]);
      EXPECT_EQ(fake_.window_visibility.is_visible("sticky-b"), step.stickies_visible[1]);
      advance(15);
    }
  }
}

TEST_F(PassTest, EventsGoOnlyToThePetAndActivityOnlyForCheckIns) {
  context(10);
  edit_state([](SchedulerState& s) { s.milestone = 3; });
  tick();
  auto evs = events();
  ASSERT_EQ(messages(evs).size(), 1u);
  for (const auto& e : evs) EXPECT_EQ(e.target, "pet") << e.event;
  // The change notice tells other windows to read their data again; a milestone adds nothing to
  // that data, so none is sent.
  EXPECT_EQ(count(evs, "data://changed"), 0) << "a milestone is no activity";

  struct Case {
    PetMessage m;
    bool activity;
  };
  // Reminders, nudges, finished focus runs and after-call messages count as activity. The other
  // seven are greetings, notices or previews and do not.
  const Case cases[] = {{RemindersMessage{}, true},     {NudgeMessage{}, true},       {FocusDoneMessage{}, true},
                        {AfterCallMessage{}, true},     {WelcomeBackMessage{}, false}, {MilestoneMessage{}, false},
                        {DayStartMessage{}, false},     {DayEndMessage{}, false},      {UpdateMessage{}, false},
                        {NudgePreviewMessage{}, false}, {LessOftenMessage{}, false}};
  for (const auto& c : cases) EXPECT_EQ(message_counts_as_activity(c.m), c.activity) << pet_message_type(c.m);

  // A reminders message shows a hidden pet window first.
  (void)fake_.window_visibility.hide("pet");
  // Sent directly, without a pass, so the window can have been shown by nothing but the message
  // itself. A message sent to a hidden window would go unseen.
  emit_pet_message(app(), RemindersMessage{});
  EXPECT_TRUE(fake_.window_visibility.is_visible("pet"));
  evs = events();
  ASSERT_EQ(evs.size(), 1u);
  EXPECT_EQ(evs[0].target, "pet");
}

TEST_F(PassTest, PoisonedLocksFailThePassAndSendNothing) {
  context(10);
  // Puts the lock into the state left by a crash while it was held. The pass and the pet command
  // must both answer with the error instead of reading a state that may be half changed.
  app().scheduler.state.poison();
  auto r = scheduler_tick(app());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "database is busy after an earlier crash");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(call("pet_state").error(), "database is busy after an earlier crash");
}

TEST_F(PassTest, AFailingReminderQueryEndsThePassAndSendsNothing) {
  // Full screen changes the pet's state, so a pass that succeeded would have an event to send. The
  // empty list below therefore shows that events go out after the queries have worked, not before.
  context(10, [] {
    ContextAnswers a;
    a.busy = true;
    return a;
  }());
  // Renaming the table makes the statements on reminders fail while the rest of the database still
  // answers.
  sql("ALTER TABLE reminders RENAME TO reminders_gone");
  auto r = scheduler_tick(app());
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("database error: ")) << r.error().message();
  EXPECT_TRUE(events().empty());
  // The state in memory is not rolled back: the time of this pass is kept, so the next one does
  // not see a gap.
  EXPECT_EQ(state().last_tick_at, fake_.clock.now().utc_ms) << "changes made before the failure stay";
}

// Refuses every statement that calls min(), which only the pass's last query
// (the earliest due time for the sleep) does: the pass fails after its
// reminder phase has run.
int refuse_min(void*, int action, const char*, const char* name, const char*, const char*) {
  // For a function call SQLite passes the function's name in the second text argument. The name
  // may be null for other actions, so it is tested before the view is built from it.
  return action == SQLITE_FUNCTION && name && std::string_view(name) == "min" ? SQLITE_DENY : SQLITE_OK;
}

TEST_F(PassTest, APassFailingAfterItsReminderPhaseKeepsTheRemindersForTheNext) {
  context(10);
  sql("INSERT INTO reminders (id, text, due_local, status, next_due_local, created_at, updated_at) "
      "VALUES ('r1', 'call back', '2026-03-04T10:00', 'active', '2026-03-04T10:00', 'x', 'x')");
  sqlite3* handle = nullptr;
  {
    // The lock lives in this block alone, because the pass needs it too. The raw handle stays
    // valid afterwards, as the connection remains open.
    auto db = app().db.file.lock_and_check();
    ASSERT_TRUE(db);
    handle = (*db)->handle();
  }
  sqlite3_set_authorizer(handle, refuse_min, nullptr);
  auto failed = scheduler_tick(app());
  // Removed before the first ASSERT, which may leave the test early, and before the later pass,
  // which needs the refused query.
  sqlite3_set_authorizer(handle, nullptr, nullptr);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(messages(events()).empty());
  // The reminder was already recorded as delivered, so the database will not offer it as newly due
  // again. The id held in memory is then the one way it can still reach the user, and the failure
  // must not clear it.
  EXPECT_EQ(state().held_ids, std::vector<std::string>{"r1"});
  EXPECT_EQ(sql_int("SELECT count(*) FROM reminder_events WHERE kind = 'delivered'"), 1);

  advance(5);
  // The next pass takes the held id, sends the one message and empties the list. The number of
  // delivered entries stays at 1, so the retry shows the reminder without recording a second
  // delivery.
  tick();
  const auto shown = messages(events());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["type"], "reminders");
  ASSERT_EQ(shown[0]["items"].size(), 1u);
  EXPECT_EQ(shown[0]["items"][0]["id"], "r1");
  EXPECT_TRUE(state().held_ids.empty());
  EXPECT_EQ(sql_int("SELECT count(*) FROM reminder_events WHERE kind = 'delivered'"), 1) << "re-armed only once";
}

TEST_F(PassTest, WithoutAContextProbeCheckInsWait) {
  // Without a probe nobody can tell whether the user is typing, away or in a call, so the
  // milestone is kept for later and neither shown nor dropped.
  fake_.platform.context = nullptr;
  edit_state([](SchedulerState& s) { s.milestone = 3; });
  tick();
  EXPECT_TRUE(messages(events()).empty());
  EXPECT_TRUE(state().milestone.has_value());
  // Put back so that the fixture ends with the same platform it started with.
  fake_.platform.context = &fake_.context;
}

}  // namespace
}  // namespace nilora::testing

namespace nilora::testing {
namespace {

TEST_F(PassTest, SoundBuffersAreReleasedOnceNothingPlays) {
  struct Case {
    const char* name;
    int64_t voice_ms_left;  // < 0: finished; 0: no track
    int64_t ui_ms_left;
    bool wav;
    bool cleared;
  };
  // The buffers go when no track has samples left and there is something to release. One track
  // still playing keeps everything, even if the other is finished, and with nothing stored the
  // pass does not call for a stop at all.
  const Case cases[] = {
      {"both finished", -1, -1, true, true},
      {"only the buffer left", 0, 0, true, true},
      {"voice still playing", 500, -1, true, false},
      {"interface sound still playing", -1, 500, true, false},
      {"nothing at all", 0, 0, false, false},
  };
  context(10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // At 24 samples per millisecond, 500 ms left puts the position at 12,000 of 24,000. For -1 the
    // sum gives 1001, which is limited to 1000, so the position is 24,000, the end of the track.
    auto track = [&](int64_t left) -> std::optional<VoiceTrack> {
      if (left == 0) return std::nullopt;
      // One second of samples of which `left` ms are still to go.
      return VoiceTrack{std::vector<int16_t>(24'000), static_cast<size_t>(24 * std::clamp<int64_t>(1000 - left, 0, 1000)),
                        100};
    };
    {
      // Released at the end of the block, because the pass locks the same state to look at the
      // tracks.
      auto v = app().voice.state.lock();
      (*v)->voice_track = track(c.voice_ms_left);
      (*v)->ui_track = track(c.ui_ms_left);
      (*v)->mixed_wav.assign(c.wav ? 44 : 0, 0);
    }
    (void)fake_.sound_stops.take_log();
    tick();
    auto v = app().voice.state.lock();
    if (c.cleared) {
      EXPECT_FALSE((*v)->voice_track || (*v)->ui_track);
      EXPECT_TRUE((*v)->mixed_wav.empty());
      // One stop covers both tracks. The sound has to be stopped as the buffer is freed, since a
      // player could otherwise still be reading from it.
      EXPECT_EQ(fake_.sound_stops.take_log(), std::vector<std::string>{"all"});
    } else {
      EXPECT_EQ((*v)->mixed_wav.size(), c.wav ? 44u : 0u);
      EXPECT_TRUE(fake_.sound_stops.take_log().empty());
    }
  }
}

}  // namespace
}  // namespace nilora::testing
