/*
 * Tests how due reminders are delivered, held back and re-armed, how the end of a call releases
 * the reminders tied to it, and when an offer follows that call. Most tests create rows through
 * the app, set the clock through pass or call_pass, then compare the message, the tables and the
 * scheduler state. call_pass runs the call step, which only rewrites due times and state; a later
 * pass picks up what has become due. Rows and scheduler state carry over between passes, so the
 * looped tests that share them delete rows first and, where needed, reset the state.
 */
#include "reminder_fixture.h"
#include "scheduler/reminder_delivery.h"
#include "reminders/store.h"

namespace nilora::testing {
namespace {

using nlohmann::json;

// Both pass helpers lock the database before the scheduler state and hold both until they return.
// Keep that order in new helpers, because two threads taking these locks in opposite orders could
// wait on each other forever.
class ReminderDelivery : public ReminderApp {
 protected:
  // One reminder phase at `when`; answers the message as the pet page would
  // read it, or null.
  json pass(const char* when, ReminderContext context = {}) {
    clock.set_local(when);
    auto db = app.db.file.lock_and_check();
    auto st = app.scheduler.state.lock();
    auto r = run_reminder_phase(**db, **st, clock.now(), context);
    // Two levels are unpacked here: the outer result tells whether the phase failed, the inner one
    // whether it had a message. A failure becomes an object with the error text, so a check for
    // null cannot mistake it for "nothing to show".
    if (!r) return json{{"failed", r.error().message()}};
    if (!*r) return nullptr;
    return json::parse(pet_message_json(PetMessage{**r}).dump());
  }

  Status call_pass(const char* when, CallContext context) {
    clock.set_local(when);
    auto db = app.db.file.lock_and_check();
    auto st = app.scheduler.state.lock();
    return run_call_step(**db, **st, clock.now(), context);
  }

  SchedulerState& state() { return **app.scheduler.state.lock(); }

  static std::vector<std::string> texts(const json& message) {
    std::vector<std::string> out;
    for (const auto& item : message["items"]) out.push_back(item["text"]);
    return out;
  }

};

// Lateness alone picks the reason when nothing held the reminders back: for a 10:00 reminder,
// 10:02 is still "due" and 10:03 is already "catchUp". Two reminders due at the same minute arrive
// in one message, in the order they were created.
TEST_F(ReminderDelivery, ReasonFollowsLateness) {
  struct Case {
    const char* seen;
    const char* reason;
  };
  for (const Case& c : {Case{"2025-01-06T10:00", "due"}, Case{"2025-01-06T10:02", "due"},
                        Case{"2025-01-06T10:03", "catchUp"}, Case{"2025-01-07T10:00", "catchUp"}}) {
    exec("DELETE FROM reminder_events; DELETE FROM reminders;");
    // The clock goes back to 09:00 for every case, so both reminders are created ahead of their
    // due time whatever the previous case set.
    clock.set_local("2025-01-06T09:00");
    create("first", "2025-01-06T10:00");
    create("second", "2025-01-06T10:00");
    json m = pass(c.seen);
    ASSERT_TRUE(m.is_object()) << c.seen;
    EXPECT_EQ(m["type"], "reminders");
    EXPECT_EQ(m["reason"], c.reason) << c.seen;
    EXPECT_EQ(texts(m), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(m["items"][0]["nextDue"], nullptr);
    EXPECT_EQ(count("SELECT count(*) FROM reminder_events WHERE kind = 'delivered'"), 2);
    EXPECT_EQ(pass(c.seen), nullptr) << "a one-time reminder comes once";
  }
}

TEST_F(ReminderDelivery, AnOverdueDailyReminderComesOnceWithItsNextTimeAhead) {
  clock.set_local("2025-01-01T07:00");
  json daily = create("vitamins", "2025-01-01T08:00", {{"freq", "daily"}});
  ASSERT_EQ(daily["nextDue"], "2025-01-01T08:00");
  // Writes the next time directly, as if nothing had run since the 3rd. By 09:15 on the 6th four
  // daily times have passed (3rd to 6th at 08:00), yet they give one message and one delivered
  // event. The next time is the 7th, since 08:00 on the 6th is already behind.
  exec("UPDATE reminders SET next_due_local = '2025-01-03T08:00'");
  json m = pass("2025-01-06T09:15");
  EXPECT_EQ(m["reason"], "catchUp");
  EXPECT_EQ(m["items"][0]["nextDue"], "2025-01-07T08:00");
  EXPECT_EQ(pass("2025-01-06T09:16"), nullptr);
  EXPECT_EQ(count("SELECT count(*) FROM reminder_events WHERE kind = 'delivered'"), 1);
}

// Being busy delays the message, not the bookkeeping. A reminder that falls due is recorded and
// re-armed at once, and its id waits in held_ids until a pass finds the user free.
TEST_F(ReminderDelivery, BusyUsersGetTheirRemindersTogetherAfterwards) {
  struct Case {
    const char* name;
    ReminderContext context;
    bool dnd;
    bool focus;
  };
  const Case cases[] = {
      {"in a call", {.in_call = true}, false, false},
      {"quiet time", {.quiet_time = true}, false, false},
      {"full screen", {.busy = true}, false, false},
      {"not present", {.not_present = true}, false, false},
      {"quiet mode", {}, true, false},
      {"focus", {}, false, true},
  };
  for (const auto& c : cases) {
    exec("DELETE FROM reminder_events; DELETE FROM reminders;");
    clock.set_local("2025-01-06T09:00");
    create("early", "2025-01-06T10:00");
    create("late", "2025-01-06T10:05");
    state().dnd = c.dnd;
    // A default FocusRun is enough to hold reminders; what matters here is that the optional is
    // set.
    if (c.focus) state().focus = FocusRun{};
    EXPECT_EQ(pass("2025-01-06T10:00", c.context), nullptr) << c.name;
    // At 10:00 the early reminder already has its delivered event and no next due time, although
    // nothing was shown. From here on held_ids is what brings it back, so losing that list would
    // lose the reminder.
    EXPECT_EQ(count("SELECT count(*) FROM reminder_events WHERE kind = 'delivered'"), 1) << c.name;
    EXPECT_EQ(count("SELECT count(*) FROM reminders WHERE next_due_local IS NULL"), 1) << c.name;
    EXPECT_EQ(pass("2025-01-06T10:05", c.context), nullptr) << c.name;
    EXPECT_EQ(state().held_ids.size(), 2u) << c.name;
    // All six cases hold reminders, but blocked is set only for the four that come from the
    // context. Quiet mode and focus live in the state itself and leave it false.
    EXPECT_EQ(state().blocked, !c.dnd && !c.focus) << c.name;
    state().dnd = false;
    state().focus.reset();
    // The reminders are 20 and 15 minutes late by now, which by lateness alone would read
    // "catchUp"; having been held takes precedence and gives "afterBusy".
    json m = pass("2025-01-06T10:20");
    EXPECT_EQ(m["reason"], "afterBusy") << c.name;
    EXPECT_EQ(texts(m), (std::vector<std::string>{"early", "late"})) << c.name;
    EXPECT_TRUE(state().held_ids.empty());
  }
}

// Held ids are checked against the table again before anything is shown, so a change made during
// the call counts. When none of the held reminders is left to show, the pass answers null and
// still empties the list.
TEST_F(ReminderDelivery, HeldRemindersThatWereDoneOrClearedAreNeverShown) {
  json a = create("a", "2025-01-06T10:00");
  json b = create("b", "2025-01-06T10:00");
  json c = create("c", "2025-01-06T10:00");
  pass("2025-01-06T10:00", {.in_call = true});
  ASSERT_EQ(state().held_ids.size(), 3u);
  call("reminder_complete", {{"id", a["id"]}});
  call("reminder_delete", {{"id", b["id"]}});
  call("reminders_clear_list", {{"ids", {c["id"]}}});
  EXPECT_EQ(pass("2025-01-06T10:01", {.in_call = true}), nullptr);
  EXPECT_EQ(state().held_ids.size(), 2u) << "the cleared one is pruned while still held";
  EXPECT_EQ(pass("2025-01-06T10:02"), nullptr);
  EXPECT_TRUE(state().held_ids.empty());
}

// A reminder can come due through its next due time or its snooze, and only the time that was
// reached is consumed. In the first case the 12:00 snooze fires and is cleared while the 7th
// stays; in the second the 08:00 time fires and the 12:00 snooze survives.
TEST_F(ReminderDelivery, ReArmingFollowsTheRuleAndTheSnooze) {
  struct Case {
    const char* name;
    json repeat;
    const char* due;
    const char* next_due;  // stored before the pass
    const char* snoozed;   // stored before the pass, or nullptr
    const char* seen;
    json next_after;
    json snoozed_after;
  };
  // The interval cases rest on the default hours of 08:00 to 21:00. Half an hour after 20:40 is
  // past the end, so the next time is 08:00 the following day; half an hour after 06:00 is before
  // the start, so it becomes 08:00 the same day. The daily 22:00 reminder lies outside those hours
  // and keeps its time.
  const Case cases[] = {
      {"snooze only keeps the later next due", {{"freq", "daily"}}, "2025-01-01T08:00", "2025-01-07T08:00", "2025-01-06T12:00",
       "2025-01-06T12:00", "2025-01-07T08:00", nullptr},
      {"next due reached keeps a snooze still ahead", {{"freq", "daily"}}, "2025-01-01T08:00", "2025-01-06T08:00", "2025-01-06T12:00",
       "2025-01-06T08:00", "2025-01-07T08:00", "2025-01-06T12:00"},
      {"half-hourly past the break hours", {{"freq", "interval"}, {"minutes", 30}}, "2025-01-01T08:00", "2025-01-06T20:40", nullptr,
       "2025-01-06T20:40", "2025-01-07T08:00", nullptr},
      {"half-hourly before the break hours", {{"freq", "interval"}, {"minutes", 30}}, "2025-01-01T08:00", "2025-01-06T06:00", nullptr,
       "2025-01-06T06:00", "2025-01-06T08:00", nullptr},
      {"a daily reminder is never moved", {{"freq", "daily"}}, "2025-01-01T22:00", "2025-01-06T22:00", nullptr, "2025-01-06T22:00",
       "2025-01-07T22:00", nullptr},
      {"one-time", nullptr, "2025-01-06T10:00", "2025-01-06T10:00", nullptr, "2025-01-06T10:00", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    exec("DELETE FROM reminder_events; DELETE FROM reminders;");
    clock.set_local("2025-01-01T00:00");
    create("x", c.due, c.repeat);
    // Sets the two stored times independently of what create worked out from the due time.
    // list_cleared starts at 1 so the last check can show that a delivery sets it back to 0.
    exec("UPDATE reminders SET next_due_local = '" + std::string(c.next_due) + "', snoozed_until_local = " +
         (c.snoozed ? "'" + std::string(c.snoozed) + "'" : std::string("NULL")) + ", list_cleared = 1");
    json m = pass(c.seen);
    ASSERT_TRUE(m.is_object()) << c.name;
    EXPECT_EQ(m["items"][0]["nextDue"], c.next_after) << c.name;
    EXPECT_EQ(m["items"][0]["snoozedUntil"], c.snoozed_after) << c.name;
    EXPECT_EQ(m["items"][0]["status"], "active") << c.name;
    EXPECT_EQ(count("SELECT list_cleared FROM reminders"), 0) << c.name;
  }
}

// Re-arming keeps the same break hours the scheduler rests outside of, read
// as every settings reader reads them: a stored text that is not JSON counts
// as absent, a value of the wrong type or a record that breaks a rule gives
// the default record.
TEST_F(ReminderDelivery, BreakHoursReadTheSettingsAsTheSchedulerDoes) {
  struct Case {
    const char* from;   // stored JSON text, or nullptr for no row
    const char* until;
    BreakHours hours;
  };
  // Hours are minutes since midnight, so 07:30 is 450. A range across midnight such as 22:00 to
  // 06:00 is kept. The number 5 or two equal times discard the whole pair, even a valid half,
  // while unparsable text loses only its own half: 07:30 stays and the end falls back to 21:00.
  const Case cases[] = {
      {nullptr, nullptr, BreakHours{8 * 60, 21 * 60}},
      {"\"22:00\"", "\"06:00\"", BreakHours{22 * 60, 6 * 60}},
      {"5", "\"20:00\"", BreakHours{8 * 60, 21 * 60}},
      {"\"20:00\"", "\"20:00\"", BreakHours{8 * 60, 21 * 60}},
      {"\"07:30\"", "not json", BreakHours{7 * 60 + 30, 21 * 60}},
  };
  for (const auto& c : cases) {
    exec("DELETE FROM preferences WHERE key IN ('activeFrom', 'activeUntil')");
    if (c.from)
      exec(std::string("INSERT INTO preferences (id, key, value, created_at, updated_at) VALUES ('f', 'activeFrom', '") +
           c.from + "', 'x', 'x')");
    if (c.until)
      exec(std::string("INSERT INTO preferences (id, key, value, created_at, updated_at) VALUES ('u', 'activeUntil', '") +
           c.until + "', 'x', 'x')");
    auto db = app.db.file.lock_and_check();
    auto hours = load_break_hours(**db);
    ASSERT_TRUE(hours) << hours.error().message();
    EXPECT_EQ(*hours, c.hours) << (c.from ? c.from : "none") << " " << (c.until ? c.until : "none");
  }
}

TEST_F(ReminderDelivery, ADamagedRuleIsDeliveredOnceAndStaysWithoutANextTime) {
  for (const char* rule : {R"({"freq":"interval","minutes":0})", R"({"freq":"weekly","weekday":9})"}) {
    exec("DELETE FROM reminder_events; DELETE FROM reminders;");
    clock.set_local("2025-01-06T09:00");
    create("damaged", "2025-01-06T10:00", {{"freq", "daily"}});
    // The reminder is created with a valid rule that is then overwritten in the table. A rule that
    // gives no next time must not fail the phase or fire on every pass: it is delivered once, gets
    // a null next time and remains in the active list.
    exec(std::string("UPDATE reminders SET repeat_rule = '") + rule + "'");
    json m = pass("2025-01-06T10:00");
    ASSERT_TRUE(m.is_object()) << rule << m.dump();
    EXPECT_EQ(m["items"][0]["nextDue"], nullptr);
    EXPECT_EQ(pass("2025-01-06T10:01"), nullptr);
    EXPECT_EQ(call("reminders_active").size(), 1u) << "still listed";
  }
}

TEST_F(ReminderDelivery, AFailureWhileReArmingLosesNoReminder) {
  create("first", "2025-01-06T10:00");
  json second = create("second", "2025-01-06T10:00");
  // Refuses the event of the second reminder only. In SQLite, RAISE(ABORT) undoes just the failing
  // statement, so the phase has to roll back its other writes itself: both reminders keep their
  // 10:00 due time, no event remains and no id is held.
  exec("CREATE TRIGGER refuse BEFORE INSERT ON reminder_events WHEN NEW.reminder_id = '" +
       second["id"].get<std::string>() + "' BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  EXPECT_EQ(pass("2025-01-06T10:00"), json({{"failed", "database error: disk full"}}));
  EXPECT_EQ(count("SELECT count(*) FROM reminders WHERE next_due_local = '2025-01-06T10:00'"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM reminder_events"), 0);
  EXPECT_TRUE(state().held_ids.empty());
  exec("DROP TRIGGER refuse;");
  json m = pass("2025-01-06T10:01");
  EXPECT_EQ(texts(m), (std::vector<std::string>{"first", "second"}));
}

// The release rewrites the reminder: its 18:00 due time becomes the release minute and its
// after-call mark is removed, so the next pass delivers it as an ordinary "due" one. For the
// 50-minute call that is 10:52. The offer is separate and needs both a long enough call and the
// setting.
TEST_F(ReminderDelivery, CallsReleaseTheirRemindersTwoMinutesAfterTheyEnd) {
  struct Case {
    const char* name;
    int call_minutes;
    bool after_calls;
    bool offer;
  };
  for (const Case& c : {Case{"50-minute call", 50, true, true}, Case{"30-minute call", 30, true, false},
                        Case{"setting off", 50, false, false}}) {
    exec("DELETE FROM reminder_events; DELETE FROM reminders;");
    // The previous case may have left an offer or call times in the shared state, and deleting
    // rows does not touch those.
    state() = SchedulerState{};
    clock.set_local("2025-01-06T09:00");
    create("send notes", "2025-01-06T18:00", nullptr, true);
    ASSERT_TRUE(call_pass("2025-01-06T10:00", {.in_call = true}));
    // Devices free for 90 seconds, then taken again: still the same call.
    ASSERT_TRUE(call_pass("2025-01-06T10:05", {}));
    ASSERT_TRUE(call_pass("2025-01-06T10:06", {.in_call = true}));
    const LocalDateTime end = add_minutes(*parse_local_datetime("2025-01-06T10:00"), c.call_minutes);
    const std::string end_text = format_local_minute(end);
    const std::string confirm = format_local_minute(add_minutes(end, 1));
    const std::string released = format_local_minute(add_minutes(end, 2));
    ASSERT_TRUE(call_pass(end_text.c_str(), {.after_calls = c.after_calls}));
    ASSERT_TRUE(call_pass(confirm.c_str(), {.after_calls = c.after_calls}));
    // At one minute after the end the reminder must still be waiting. This also shows that the
    // short gap at 10:05 was forgotten: counted from there, the two minutes would have been over
    // long before.
    EXPECT_EQ(pass(confirm.c_str()), nullptr) << c.name << ": still waiting";
    ASSERT_TRUE(call_pass(released.c_str(), {.after_calls = c.after_calls}));
    json m = pass(released.c_str());
    ASSERT_TRUE(m.is_object()) << c.name;
    EXPECT_EQ(m["reason"], "due") << c.name;
    EXPECT_EQ(m["items"][0]["afterCall"], false);
    EXPECT_EQ(m["items"][0]["due"], released);
    EXPECT_FALSE(state().in_call_since);
    EXPECT_EQ(state().after_call_due_at.has_value(), c.offer) << c.name;
  }
}

// A release that fails must leave the call open in the state, because in_call_since is what makes
// the next pass try again. The retry stamps its own minute, 11:03, rather than the 11:02 of the
// failed attempt.
TEST_F(ReminderDelivery, GoingAwayDuringACallReleasesAtOnceAndAFailedReleaseIsRetried) {
  create("ping", "2025-01-06T18:00", nullptr, true);
  ASSERT_TRUE(call_pass("2025-01-06T10:00", {.in_call = true}));
  ASSERT_TRUE(call_pass("2025-01-06T11:00", {}));
  exec("CREATE TRIGGER refuse BEFORE UPDATE OF after_call ON reminders BEGIN SELECT RAISE(ABORT, 'locked'); END;");
  EXPECT_FALSE(call_pass("2025-01-06T11:02", {}));
  EXPECT_TRUE(state().in_call_since) << "kept for the next pass to retry";
  exec("DROP TRIGGER refuse;");
  ASSERT_TRUE(call_pass("2025-01-06T11:03", {}));
  EXPECT_EQ(count("SELECT count(*) FROM reminders WHERE after_call = 0 AND next_due_local = '2025-01-06T11:03'"), 1);
  EXPECT_TRUE(state().after_call_due_at);

  exec("UPDATE reminders SET after_call = 1, next_due_local = '2025-01-06T18:00'");
  // Starts the second half without the offer left by the first, so the last check speaks only for
  // the call that ended by going away.
  state() = SchedulerState{};
  ASSERT_TRUE(call_pass("2025-01-06T12:00", {.in_call = true}));
  // Absence skips the two-minute wait: the reminder is due at 12:30, the very minute the user is
  // found away, and no offer follows.
  ASSERT_TRUE(call_pass("2025-01-06T12:30", {.absent = true}));
  EXPECT_EQ(count("SELECT count(*) FROM reminders WHERE after_call = 0 AND next_due_local = '2025-01-06T12:30'"), 1);
  EXPECT_FALSE(state().in_call_since);
  EXPECT_FALSE(state().after_call_due_at);
}

// Runs the offer step on a local state without the database. Waiting for a natural pause keeps the
// offer for a later pass; pausing, having no suitable kind enabled or exceeding the age limit
// drops it. The limit is inclusive: 600000 ms is still shown, 600001 ms is not.
TEST_F(ReminderDelivery, TheAfterCallOfferIsShownKeptOrDropped) {
  struct Case {
    const char* name;
    int64_t waited_ms;
    bool can_deliver;
    bool paused;
    std::array<bool, kNudgeKindCount> enabled;
    const char* outcome;  // "shown", "kept" or "dropped"
  };
  const std::array<bool, kNudgeKindCount> all{true, true, true, true, true};
  const std::array<bool, kNudgeKindCount> stretch_only{false, true, true, true, true};
  const std::array<bool, kNudgeKindCount> neither{false, true, true, false, true};
  const Case cases[] = {
      {"shown", 0, true, false, all, "shown"},
      {"at exactly ten minutes", 600000, true, false, all, "shown"},
      {"stretch only", 0, true, false, stretch_only, "shown"},
      {"no natural pause yet", 0, false, false, all, "kept"},
      {"too old", 600001, true, false, all, "dropped"},
      {"paused", 0, true, true, all, "dropped"},
      {"no kind enabled", 0, true, false, neither, "dropped"},
  };
  for (const auto& c : cases) {
    SchedulerState st;
    clock.set_local("2025-01-06T12:00");
    const int64_t now = clock.now().utc_ms;
    st.after_call_due_at = now - c.waited_ms;
    st.pending_kinds = {NudgeKind::Move, NudgeKind::Water};
    st.pending_since = now - 1000;
    st.active_secs.fill(100);
    std::vector<NudgeKind> recorded;
    AfterCallContext ctx{after_call_kinds(c.enabled), false, c.paused, c.can_deliver, 600000,
                         [&](const std::vector<NudgeKind>& kinds) -> Status {
                           recorded.insert(recorded.end(), kinds.begin(), kinds.end());
                           return {};
                         }};
    auto r = run_after_call_step(st, clock.now(), ctx);
    ASSERT_TRUE(r) << c.name;
    // An empty result covers both other outcomes, so after_call_due_at tells them apart: still set
    // means kept, cleared means dropped.
    const std::string outcome = *r ? "shown" : st.after_call_due_at ? "kept" : "dropped";
    EXPECT_EQ(outcome, c.outcome) << c.name;
    if (*r) {
      EXPECT_EQ((*r)->kinds, ctx.kinds);
      EXPECT_EQ(recorded, ctx.kinds);
      EXPECT_EQ(st.last_after_call_at, now);
      EXPECT_EQ(st.last_prompt_at, now);
      EXPECT_EQ(st.active_secs[kind_index(NudgeKind::Stretch)], 0);
      // The shown kinds leave the pending list and the rest stay. With Move and Water pending, an
      // offer that includes Move leaves Water; a stretch-only offer leaves both.
      const bool move_shown = ctx.kinds.front() == NudgeKind::Move;
      const std::vector<NudgeKind> left =
          move_shown ? std::vector<NudgeKind>{NudgeKind::Water} : std::vector<NudgeKind>{NudgeKind::Move, NudgeKind::Water};
      EXPECT_EQ(st.pending_kinds, left);
    }
  }
}

TEST_F(ReminderDelivery, TheNextReminderTimeIsTheEarliestNextDueOrSnooze) {
  auto next = [&] {
    auto db = app.db.file.lock_and_check();
    auto t = next_reminder_time(**db);
    EXPECT_TRUE(t);
    // Separates "no reminder ahead" from a failed query, which the check above reports; neither is
    // dereferenced.
    return t && *t ? format_local_minute(**t) : std::string("none");
  };
  EXPECT_EQ(next(), "none");
  json a = create("a", "2025-01-06T12:00");
  create("b", "2025-01-06T11:00");
  EXPECT_EQ(next(), "2025-01-06T11:00");
  // The clock is not set in this test, so 09:30 after a 30-minute snooze means the fixture starts
  // at 09:00. The snooze beats both due times, and completing the reminder removes its snooze and
  // its 12:00 time from the search.
  call("reminder_snooze", {{"id", a["id"]}, {"minutes", 30}});
  EXPECT_EQ(next(), "2025-01-06T09:30");
  call("reminder_complete", {{"id", a["id"]}});
  EXPECT_EQ(next(), "2025-01-06T11:00");
  // The JSON library reads a braced list of string-led pairs as an object, so `items` is a map
  // here rather than a list holding one map. That is the wrong type the expected message names.
  EXPECT_EQ(error_of("reminders_create_batch", {{"items", {{"text", "a"}}}}),
            "invalid args `items` for command `reminders_create_batch`: invalid type: map, expected a sequence");
}

}  // namespace
}  // namespace nilora::testing
