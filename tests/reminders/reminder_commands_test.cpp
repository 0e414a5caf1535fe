/*
 * Runs the reminder commands by name and checks each reply together with its side effects: stored
 * rows, history entries, change events and the scheduler's wake flag. Tables of cases cover the
 * argument rules, and longer tests walk one reminder through several commands. Reading the
 * recorded events or the wake flag also empties it, so a test drains both after its setup when it
 * wants to see only what the next command does. Expected times follow from the fake clock, which
 * starts at 09:00 on Monday 2025-01-06.
 */
#include "reminder_fixture.h"

namespace nilora::testing {
namespace {

using nlohmann::json;

class ReminderCommands : public ReminderApp {};

// The reply keeps the requested time in due and puts the computed first delivery in nextDue; the
// two differ when a repeat rule does not allow the requested time or that time has passed.
TEST_F(ReminderCommands, CreateComputesTheFirstDeliveryTime) {
  struct Case {
    const char* name;
    const char* now;
    const char* due;
    json repeat;
    bool after_call;
    const char* next_due;  // or the error text after "!"
  };
  const json daily = {{"freq", "daily"}};
  // A one-time reminder must lie at least a minute ahead, while a repeating one with a past due
  // moves on: daily at 08:00 becomes the 7th when created at 09:00 but stays on the 6th when
  // created at 07:00. Weekday 1 is Monday, so a start on Wednesday the 8th gives Monday the 13th.
  // An interval reminder at 21:10 falls outside the break hours and moves to 08:00 the next day.
  const Case cases[] = {
      {"one-time at the current minute", "2025-01-06T09:00", "2025-01-06T09:00", nullptr, false,
       "!that time has already passed"},
      {"one-time in the next minute", "2025-01-06T09:00", "2025-01-06T09:01", nullptr, false, "2025-01-06T09:01"},
      {"daily due yesterday, created after its time", "2025-01-06T09:00", "2025-01-05T08:00", daily, false,
       "2025-01-07T08:00"},
      {"daily due yesterday, created before its time", "2025-01-06T07:00", "2025-01-05T08:00", daily, false,
       "2025-01-06T08:00"},
      {"weekly Monday due on a coming Wednesday", "2025-01-06T09:00", "2025-01-08T10:00",
       {{"freq", "weekly"}, {"weekday", 1}}, false, "2025-01-13T10:00"},
      {"half-hourly inside the break hours", "2025-01-06T20:40", "2025-01-06T20:50",
       {{"freq", "interval"}, {"minutes", 30}}, false, "2025-01-06T20:50"},
      {"half-hourly after the break hours", "2025-01-06T20:40", "2025-01-06T21:10",
       {{"freq", "interval"}, {"minutes", 30}}, false, "2025-01-07T08:00"},
      {"after the call, one hour ahead", "2025-01-06T09:00", "2025-01-06T10:00", nullptr, true, "2025-01-06T10:00"},
      {"after the call with a rule", "2025-01-06T09:00", "2025-01-06T10:00", daily, true,
       "!after the call can't repeat"},
      {"weekday out of range", "2025-01-06T09:00", "2025-01-06T10:00", {{"freq", "weekly"}, {"weekday", 7}}, false,
       "!repeat rule out of range"},
      {"interval too short", "2025-01-06T09:00", "2025-01-06T10:00", {{"freq", "interval"}, {"minutes", 4}}, false,
       "!repeat rule out of range"},
      {"month day zero", "2025-01-06T09:00", "2025-01-06T10:00", {{"freq", "monthly"}, {"day", 0}}, false,
       "!repeat rule out of range"},
  };
  for (const auto& c : cases) {
    clock.set_local(c.now);
    // Rows from earlier cases stay in the database, so a refusal is checked against the count just
    // before the call and not against zero.
    const int64_t before = count("SELECT count(*) FROM reminders");
    json r = create("water the plants", c.due, c.repeat, c.after_call);
    // The leading mark selects the error branch, and next_due + 1 skips it to reach the expected
    // text. A refused create must leave no row, no event and no wake-up.
    if (c.next_due[0] == '!') {
      EXPECT_EQ(r, json({{"error", c.next_due + 1}})) << c.name;
      EXPECT_EQ(count("SELECT count(*) FROM reminders"), before) << c.name;
      EXPECT_TRUE(events.take_lines().empty()) << c.name;
      EXPECT_FALSE(woken()) << c.name;
    } else {
      ASSERT_FALSE(r.contains("error")) << c.name << ": " << r.dump();
      EXPECT_EQ(r["nextDue"], c.next_due) << c.name;
      EXPECT_EQ(r["due"], c.due) << c.name;
      EXPECT_EQ(r["repeat"], c.repeat) << c.name;
      EXPECT_EQ(r["afterCall"], c.after_call) << c.name;
      EXPECT_EQ(r["status"], "active");
      EXPECT_EQ(r["snoozedUntil"], nullptr);
      // Exactly one change event is expected per create. Taking it here, and reading the wake flag
      // below, also clears both for the next case.
      EXPECT_EQ(events.take_lines(), std::vector<std::string>{"data://changed * \"reminders\""}) << c.name;
      EXPECT_TRUE(woken()) << c.name;
    }
  }
}

TEST_F(ReminderCommands, TextsAreCollapsedAndMeasuredInCharacters) {
  // Runs of spaces, tabs and line breaks shrink to one space, and the ends are trimmed.
  json r = create("  call\nmom\tnow  ", "2025-01-06T10:00");
  EXPECT_EQ(r["text"], "call mom now");
  // 500 characters of two bytes each pass; one more fails.
  std::string accents;
  for (int i = 0; i < 500; ++i) accents += "\u00E9";
  EXPECT_EQ(create(accents, "2025-01-06T10:00")["text"], accents);
  EXPECT_EQ(error_of("reminder_create", {{"text", accents + "e"}, {"due", "2025-01-06T10:00"}, {"afterCall", false}}),
            "text is too long");
  // The no-break space counts as white space too, so this text is empty after trimming.
  EXPECT_EQ(error_of("reminder_create", {{"text", " \u00A0\n "}, {"due", "2025-01-06T10:00"}, {"afterCall", false}}),
            "text is empty");
}

TEST_F(ReminderCommands, BadArgumentsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* command;
    json args;
    const char* error;
  };
  // Leaves out repeat and afterCall, which batch items may do, so a refusal in the cases below
  // comes from the other item or from the size of the batch.
  const json good_item = {{"text", "a"}, {"due", "2025-01-06T10:00"}};
  json many = json::array();
  // One more than the 64 items a batch may hold.
  for (int i = 0; i < 65; ++i) many.push_back(good_item);
  // Some cases pin the order of the checks. An update of an unknown id with empty text answers
  // "not found", so the lookup comes before the text check, while a snooze of an unknown id by 0
  // minutes reports the length first. The 30th of February has the right shape but is no real
  // date, and gets the same answer as a badly shaped one. In a batch, one bad item refuses the
  // good ones before it as well.
  const Case cases[] = {
      {"reminder_create", {{"text", "a"}, {"due", "2025-01-06 10:00"}, {"afterCall", false}},
       "invalid args `due` for command `reminder_create`: expected YYYY-MM-DDTHH:MM"},
      {"reminder_create", {{"text", "a"}, {"due", "2025-02-30T10:00"}, {"afterCall", false}},
       "invalid args `due` for command `reminder_create`: expected YYYY-MM-DDTHH:MM"},
      {"reminder_create", {{"due", "2025-01-06T10:00"}, {"afterCall", false}},
       "command reminder_create missing required key text"},
      {"reminder_create", {{"text", "a"}, {"due", "2025-01-06T10:00"}, {"repeat", {{"freq", "hourly"}}}, {"afterCall", false}},
       "invalid args `repeat` for command `reminder_create`: unknown variant `hourly`, expected one of `daily`, "
       "`weekdays`, `weekly`, `monthly`, `interval`"},
      {"reminders_create_batch", {{"items", json::array()}}, "Save between 1 and 64 reminders at a time"},
      {"reminders_create_batch", {{"items", many}}, "Save between 1 and 64 reminders at a time"},
      {"reminders_create_batch", {{"items", {good_item, {{"due", "2025-01-06T10:00"}}}}},
       "invalid args `items` for command `reminders_create_batch`: missing field `text`"},
      {"reminders_create_batch", {{"items", {{{"text", "a"}, {"due", "tomorrow"}}}}},
       "invalid args `items` for command `reminders_create_batch`: expected YYYY-MM-DDTHH:MM"},
      {"reminders_create_batch",
       {{"items", {good_item, good_item, {{"text", "c"}, {"due", "2025-01-06T10:00"}, {"repeat", {{"freq", "weekly"}, {"weekday", 9}}}}}}},
       "repeat rule out of range"},
      {"reminders_create_batch",
       {{"items", {good_item, {{"text", "b"}, {"due", "2025-01-06T10:00"}, {"repeat", {{"freq", "daily"}}}, {"afterCall", true}}}}},
       "after the call can't repeat"},
      {"reminders_create_batch", {{"items", {good_item, {{"text", "late"}, {"due", "2025-01-06T08:00"}}}}},
       "that time has already passed"},
      {"reminder_update", {{"id", "nope"}, {"text", ""}, {"due", "2025-01-06T10:00"}}, "not found"},
      {"reminder_snooze", {{"id", "nope"}, {"minutes", 0}}, "snooze length out of range"},
      {"reminder_snooze", {{"id", "nope"}, {"minutes", 1441}}, "snooze length out of range"},
      {"reminder_snooze", {{"id", "nope"}, {"minutes", -1}},
       "invalid args `minutes` for command `reminder_snooze`: integer `-1` is negative, expected an unsigned 32-bit "
       "integer"},
      {"reminder_snooze", {{"id", "nope"}, {"minutes", 5}}, "not found"},
      {"reminder_complete", {{"id", "nope"}}, "not found"},
      {"reminder_undo_complete", {{"id", "nope"}}, "not found"},
      {"reminder_dismiss", {{"id", "nope"}}, "not found"},
      {"reminder_delete", {{"id", "nope"}}, "not found"},
      {"reminders_delete_batch", {{"ids", json::array()}}, "Delete between 1 and 64 reminders at a time"},
      {"reminders_delete_batch", {{"ids", "one"}},
       "invalid args `ids` for command `reminders_delete_batch`: expected a list of strings, found string \"one\""},
  };
  // Gives the refused commands a row they could damage: the count must stay at 1 after each case.
  // The two calls below drain the event and the wake-up that this create caused.
  json kept = create("keep me", "2025-01-06T10:00");
  events.take_lines();
  woken();
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(c.command, c.args), c.error) << c.command << " " << c.args.dump();
    EXPECT_EQ(count("SELECT count(*) FROM reminders"), 1) << c.command;
    EXPECT_EQ(count("SELECT count(*) FROM reminder_events"), 0) << c.command;
    EXPECT_TRUE(events.take_lines().empty()) << c.command;
    EXPECT_FALSE(woken()) << c.command;
  }
}

TEST_F(ReminderCommands, BatchesSaveAllInItemOrder) {
  json items = json::array();
  // 64 is the largest batch accepted, so this also covers the upper limit.
  for (int i = 0; i < 64; ++i) items.push_back({{"text", "item " + std::to_string(i)}, {"due", "2025-01-06T10:00"}});
  // Gives two items a setting the others lack, to show that such values stay with their own item
  // and do not spread to its neighbours.
  items[3]["afterCall"] = true;
  items[4]["repeat"] = {{"freq", "weekdays"}};
  json r = call("reminders_create_batch", {{"items", items}});
  ASSERT_TRUE(r.is_array()) << r.dump();
  ASSERT_EQ(r.size(), 64u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(r[i]["text"], "item " + std::to_string(i));
  EXPECT_EQ(r[3]["afterCall"], true);
  EXPECT_EQ(r[4]["repeat"], json({{"freq", "weekdays"}}));
  EXPECT_EQ(count("SELECT count(*) FROM reminders WHERE after_call = 1"), 1);
  // The whole batch is announced by one change event, not by one per item.
  EXPECT_EQ(events.take_lines().size(), 1u);
}

TEST_F(ReminderCommands, AfterCallIsOptionalAndNullMeansNo) {
  struct Case {
    const char* name;
    json args;
    json want;  // the answer's afterCall, or the error text
  };
  const json base = {{"text", "call back"}, {"due", "2025-01-06T10:00"}};
  // Copies base before setting the key, so that no case alters the arguments of another.
  auto with = [&](const char* key, json value) {
    json a = base;
    a[key] = std::move(value);
    return a;
  };
  // Only real booleans, null or a missing key are accepted; the number 1 is refused and not read
  // as true.
  const Case cases[] = {
      {"left out", base, false},
      {"null", with("afterCall", nullptr), false},
      {"true", with("afterCall", true), true},
      {"false", with("afterCall", false), false},
      {"a text", with("afterCall", "yes"),
       "invalid args `afterCall` for command `reminder_create`: expected a boolean or null, found string \"yes\""},
      {"a number", with("afterCall", 1),
       "invalid args `afterCall` for command `reminder_create`: expected a boolean or null, found integer `1`"},
  };
  for (const auto& c : cases) {
    const int64_t before = count("SELECT count(*) FROM reminders");
    json r = call("reminder_create", c.args);
    // The type of want selects the branch: a boolean is the expected answer, a string the expected
    // error.
    if (c.want.is_boolean()) {
      ASSERT_FALSE(r.contains("error")) << c.name << ": " << r.dump();
      EXPECT_EQ(r["afterCall"], c.want) << c.name;
      EXPECT_EQ(count("SELECT count(*) FROM reminders"), before + 1) << c.name;
    } else {
      EXPECT_EQ(r, json({{"error", c.want}})) << c.name;
      EXPECT_EQ(count("SELECT count(*) FROM reminders"), before) << c.name;
    }
  }
}

TEST_F(ReminderCommands, UpdateReopensAndRetimes) {
  json r = create("stretch", "2025-01-06T10:00");
  // Snoozing, completing and clearing first gives the update a state to reset: afterwards the
  // reminder must be active, without a snooze and back in the list.
  call("reminder_snooze", {{"id", r["id"]}, {"minutes", 30}});
  call("reminder_complete", {{"id", r["id"]}});
  call("reminders_clear_list", {{"ids", {r["id"]}}});
  clock.set_local("2025-01-06T11:00");
  json u = call("reminder_update",
                {{"id", r["id"]}, {"text", " stretch  more "}, {"due", "2025-01-06T09:30"}, {"repeat", {{"freq", "daily"}}}});
  EXPECT_EQ(u["status"], "active");
  EXPECT_EQ(u["text"], "stretch more");
  // At 11:00 today's 09:30 is already over, so the daily rule gives 09:30 on the 7th.
  EXPECT_EQ(u["nextDue"], "2025-01-07T09:30");
  EXPECT_EQ(u["snoozedUntil"], nullptr);
  EXPECT_EQ(count("SELECT list_cleared FROM reminders"), 0);
  // Without repeat the update makes the reminder one-time again, so 10:00 is refused at 11:00
  // where a daily rule would have moved on to the next day.
  EXPECT_EQ(error_of("reminder_update", {{"id", r["id"]}, {"text", "x"}, {"due", "2025-01-06T10:00"}}),
            "that time has already passed");
}

TEST_F(ReminderCommands, CompleteUndoSnoozeDismissFollowTheirRules) {
  json once = create("pay rent", "2025-01-06T10:00");
  const json id = once["id"];
  json done = call("reminder_complete", {{"id", id}});
  EXPECT_EQ(done["status"], "done");
  EXPECT_EQ(done["nextDue"], nullptr);
  // Completing a finished reminder again is no error, and it still adds a second entry to the
  // history.
  EXPECT_EQ(call("reminder_complete", {{"id", id}})["status"], "done");
  EXPECT_EQ(count("SELECT count(*) FROM reminder_events WHERE kind = 'done'"), 2);

  json undone = call("reminder_undo_complete", {{"id", id}});
  EXPECT_EQ(undone["status"], "active");
  // Undo makes the reminder active again but does not bring back its 10:00 delivery, so it stays
  // without a next time.
  EXPECT_EQ(undone["nextDue"], nullptr);
  // Undoing an active reminder is accepted as well; after both calls neither done entry is left.
  call("reminder_undo_complete", {{"id", id}});
  EXPECT_EQ(count("SELECT count(*) FROM reminder_events WHERE kind = 'done'"), 0);

  json daily = create("standup", "2025-01-06T10:00", {{"freq", "daily"}});
  call("reminder_snooze", {{"id", daily["id"]}, {"minutes", 5}});
  json completed = call("reminder_complete", {{"id", daily["id"]}});
  EXPECT_EQ(completed["status"], "active");
  // Completed at 09:00, before today's time, so the next delivery is still today at 10:00. A
  // repeating reminder stays active, and its snooze is dropped.
  EXPECT_EQ(completed["nextDue"], "2025-01-06T10:00");
  EXPECT_EQ(completed["snoozedUntil"], nullptr);

  call("reminder_complete", {{"id", id}});
  clock.set_local("2025-01-06T14:07", 50);
  // Snoozing a completed reminder reopens it. The time counts from the clock and not from the old
  // due: 14:07 plus 10 minutes is 14:17.
  json snoozed = call("reminder_snooze", {{"id", id}, {"minutes", 10}});
  EXPECT_EQ(snoozed["status"], "active");
  EXPECT_EQ(snoozed["snoozedUntil"], "2025-01-06T14:17");
  clock.set_local("2025-12-31T23:30");
  // 1440 minutes, a full day, is the longest snooze accepted, and here it crosses into the next
  // year.
  EXPECT_EQ(call("reminder_snooze", {{"id", id}, {"minutes", 1440}})["snoozedUntil"], "2026-01-01T23:30");

  clock.set_local("9999-12-31T23:00");
  // 23:00 plus 60 minutes would land in the year 10000, which the four-digit date format can't
  // hold, so the length is refused although 60 is normally allowed. 59 minutes reaches the last
  // minute that fits.
  EXPECT_EQ(error_of("reminder_snooze", {{"id", id}, {"minutes", 60}}), "snooze length out of range");
  EXPECT_EQ(call("reminder_snooze", {{"id", id}, {"minutes", 59}})["snoozedUntil"], "9999-12-31T23:59");
  // Back to an ordinary date, because the create below needs its due time in 2026 to lie ahead of
  // the clock.
  clock.set_local("2025-12-31T23:30");

  json after = create("call back", "2026-01-02T10:00", nullptr, true);
  // A snooze sets a fixed time, so the reminder no longer waits for the end of a call.
  EXPECT_EQ(call("reminder_snooze", {{"id", after["id"]}, {"minutes", 15}})["afterCall"], false);

  events.take_lines();
  woken();
  // Dismissing only records a skipped entry. It neither announces a change nor wakes the
  // scheduler.
  EXPECT_EQ(call("reminder_dismiss", {{"id", id}}), nullptr);
  EXPECT_EQ(count("SELECT count(*) FROM reminder_events WHERE kind = 'skipped'"), 1);
  EXPECT_TRUE(events.take_lines().empty());
  EXPECT_FALSE(woken());
}

TEST_F(ReminderCommands, DeletingRemovesHistoryAndNoteLinksAllOrNothing) {
  json a = create("a", "2025-01-06T10:00");
  json b = create("b", "2025-01-06T10:00");
  json c = create("c", "2025-01-06T10:00");
  call("reminder_complete", {{"id", a["id"]}});
  // The note refers to the first reminder, and its updated_at of 't' is a marker that shows below
  // whether the delete touched the time stamp.
  exec("INSERT INTO notes (id, text, reminder_id, created_at, updated_at) VALUES ('n1', 'x', '" +
       a["id"].get<std::string>() + "', 't', 't')");

  // The unknown id stands between two real ones, so a batch that deleted as it went would already
  // have removed the first.
  EXPECT_EQ(error_of("reminders_delete_batch", {{"ids", {b["id"], "gone", c["id"]}}}), "not found");
  EXPECT_EQ(count("SELECT count(*) FROM reminders"), 3);

  EXPECT_EQ(call("reminder_delete", {{"id", a["id"]}}), nullptr);
  // The note outlives its reminder: only the link is emptied, and updated_at keeps its old value.
  EXPECT_EQ(count("SELECT count(*) FROM notes WHERE reminder_id IS NULL AND updated_at = 't'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM reminder_events"), 0);
  EXPECT_EQ(error_of("reminder_delete", {{"id", a["id"]}}), "not found");

  EXPECT_EQ(call("reminders_delete_batch", {{"ids", {b["id"], c["id"]}}}), nullptr);
  EXPECT_EQ(count("SELECT count(*) FROM reminders"), 0);
}

// A failure in the last statement of an action leaves the reminder as it was.
TEST_F(ReminderCommands, EachActionIsOneTransaction) {
  struct Case {
    const char* name;
    const char* trigger;
    const char* command;
    const char* check;  // counts 1 while the earlier statements were rolled back
  };
  // Each trigger refuses a late statement of its command, and the check looks for the effect of an
  // earlier one. For delete, the history entry must still be there after the reminder row could
  // not be removed.
  const Case cases[] = {
      {"complete", "BEFORE INSERT ON reminder_events WHEN NEW.kind = 'done'", "reminder_complete",
       "SELECT count(*) FROM reminders WHERE status = 'active' AND next_due_local IS NOT NULL"},
      {"snooze", "BEFORE INSERT ON reminder_events WHEN NEW.kind = 'snoozed'", "reminder_snooze",
       "SELECT count(*) FROM reminders WHERE snoozed_until_local IS NULL"},
      {"undo", "BEFORE UPDATE OF status ON reminders", "reminder_undo_complete",
       "SELECT count(*) FROM reminder_events WHERE kind = 'done'"},
      {"delete", "BEFORE DELETE ON reminders", "reminder_delete",
       "SELECT count(*) FROM reminder_events WHERE kind = 'done'"},
  };
  for (const auto& c : cases) {
    // Starts each round empty so that the check counts this round's reminder alone.
    exec("DELETE FROM reminder_events; DELETE FROM reminders;");
    json r = create("x", "2025-01-06T10:00");
    // Undo and delete both remove history, so they need a done entry whose survival can be
    // checked.
    if (std::string(c.name) == "undo" || std::string(c.name) == "delete") call("reminder_complete", {{"id", r["id"]}});
    // In SQLite, RAISE(ABORT) takes back only the statement that failed and leaves the transaction
    // open, so the earlier statements vanish only if the command itself rolls back.
    exec(std::string("CREATE TRIGGER refuse ") + c.trigger + " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    events.take_lines();
    json args = {{"id", r["id"]}};
    if (std::string(c.command) == "reminder_snooze") args["minutes"] = 5;
    EXPECT_EQ(error_of(c.command, args), "database error: refused") << c.name;
    EXPECT_EQ(count(c.check), 1) << c.name;
    EXPECT_TRUE(events.take_lines().empty()) << c.name;
    // The trigger has to go before the next round, which creates one with the same name.
    exec("DROP TRIGGER refuse;");
  }
}

TEST_F(ReminderCommands, ClearingHidesKnownIdsAndPassesOverUnknownOnes) {
  json a = create("a", "2025-01-06T10:00");
  EXPECT_EQ(call("reminders_clear_list", {{"ids", {a["id"], "unknown"}}}), nullptr);
  EXPECT_EQ(count("SELECT list_cleared FROM reminders"), 1);
  // An empty list is accepted here, unlike in reminders_delete_batch, and it still sends a change
  // event.
  EXPECT_EQ(call("reminders_clear_list", {{"ids", json::array()}}), nullptr);
  EXPECT_EQ(events.take_lines().size(), 3u);  // create and both clears
}

}  // namespace
}  // namespace nilora::testing
