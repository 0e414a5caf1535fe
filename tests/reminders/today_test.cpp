/*
 * Checks how reminders are sorted into open, upcoming and done for the current day, and how the
 * rest are counted as later. Tests move the fake clock, deliver reminders by running the
 * scheduler's reminder phase directly, and compare the lists as one line of text. A reminder
 * becomes open through delivery, not merely because its time has passed.
 */
#include "reminder_fixture.h"
#include "scheduler/reminder_delivery.h"

namespace nilora::testing {
namespace {

using nlohmann::json;

class TodayList : public ReminderApp {
 protected:
  // The texts in each list and the later count, compactly.
  std::string today() {
    json t = call("reminders_today");
    std::string out;
    // The fixed key order gives a stable line such as "open: a | upcoming: c | done: | later: 0",
    // with the texts in the order of the reply.
    for (const char* key : {"open", "upcoming", "done"}) {
      out += key;
      out += ":";
      for (const auto& r : t[key]) out += " " + r["text"].get<std::string>();
      out += " | ";
    }
    return out + "later: " + std::to_string(t["laterCount"].get<uint64_t>());
  }

  // Runs a single reminder phase at the given time. Both locks are released on return, so the
  // commands called next can take them.
  void deliver(const char* when) {
    clock.set_local(when);
    auto db = app.db.file.lock_and_check();
    auto st = app.scheduler.state.lock();
    ASSERT_TRUE(run_reminder_phase(**db, **st, clock.now(), {}));
  }
};

TEST_F(TodayList, EmptyWhenThereIsNothing) {
  EXPECT_EQ(call("reminders_today"), json::parse(R"({"open":[],"upcoming":[],"done":[],"laterCount":0})"));
}

TEST_F(TodayList, SortsRemindersByTheirEffectiveDay) {
  clock.set_local("2025-01-06T09:00");
  json snoozed = create("snoozed late tonight", "2025-01-08T10:00");
  create("tomorrow midnight", "2025-01-07T00:00");
  create("later today", "2025-01-06T15:00");
  create("soon", "2025-01-06T09:30");
  create("weekly", "2025-01-06T11:00", {{"freq", "weekly"}, {"weekday", 3}});
  clock.set_local("2025-01-06T23:50");
  // 23:50 plus 9 minutes is 23:59, the last minute of the 6th, so the snooze pulls a reminder due
  // on the 8th into today.
  call("reminder_snooze", {{"id", snoozed["id"]}, {"minutes", 9}});
  clock.set_local("2025-01-06T09:00");
  // The two counted as later are midnight on the 7th, which already belongs to tomorrow, and the
  // weekly one, whose weekday 3 first falls on Wednesday the 8th.
  EXPECT_EQ(today(), "open: | upcoming: soon later today snoozed late tonight | done: | later: 2");
  EXPECT_EQ(call("reminders_active").size(), 5u);
}

TEST_F(TodayList, FollowsAOneTimeReminderThroughItsDay) {
  clock.set_local("2025-01-05T09:00");
  json r = create("call the bank", "2025-01-05T17:00");
  clock.set_local("2025-01-06T08:00");
  EXPECT_EQ(today(), "open: | upcoming: call the bank | done: | later: 0") << "overdue, not yet delivered";
  deliver("2025-01-06T08:00");
  EXPECT_EQ(today(), "open: call the bank | upcoming: | done: | later: 0");
  call("reminder_complete", {{"id", r["id"]}});
  EXPECT_EQ(today(), "open: | upcoming: | done: call the bank | later: 0");
  call("reminder_undo_complete", {{"id", r["id"]}});
  EXPECT_EQ(today(), "open: call the bank | upcoming: | done: | later: 0");
  call("reminder_complete", {{"id", r["id"]}});
  clock.set_local("2025-01-07T00:00");
  // Done holds only what was completed on the current day, so the entry leaves the list at
  // midnight.
  EXPECT_EQ(today(), "open: | upcoming: | done: | later: 0") << "completed yesterday";
}

TEST_F(TodayList, ARepeatingReminderDoneTodayAlsoShowsItsNextTime) {
  json r = create("standup", "2025-01-06T09:30", {{"freq", "daily"}});
  deliver("2025-01-06T09:30");
  call("reminder_complete", {{"id", r["id"]}});
  // One reminder shows up twice: as done for today, and in the later count for its next time on
  // the 7th at 09:30.
  EXPECT_EQ(today(), "open: | upcoming: | done: standup | later: 1");
}

TEST_F(TodayList, ADeliveredReminderSnoozedPastMidnightCountsAsLater) {
  json r = create("reply to Sam", "2025-01-06T10:00");
  deliver("2025-01-06T10:00");
  clock.set_local("2025-01-06T22:00");
  // 22:00 plus 180 minutes is 01:00 on the 7th, so the delivered reminder moves from open to the
  // later count.
  call("reminder_snooze", {{"id", r["id"]}, {"minutes", 180}});
  EXPECT_EQ(today(), "open: | upcoming: | done: | later: 1");
  call("reminders_clear_list", {{"ids", {r["id"]}}});
  EXPECT_EQ(today(), "open: | upcoming: | done: | later: 0");
}

TEST_F(TodayList, ClearedRemindersLeaveEveryListButStayActive) {
  json a = create("a", "2025-01-06T10:00");
  json b = create("b", "2025-01-09T10:00");
  create("c", "2025-01-06T11:00");
  call("reminders_clear_list", {{"ids", {a["id"], b["id"]}}});
  // Clearing also takes b out of the later count, which would otherwise be 1 for the 9th.
  EXPECT_EQ(today(), "open: | upcoming: c | done: | later: 0");
  EXPECT_EQ(call("reminders_active").size(), 3u);
  deliver("2025-01-06T10:00");
  // Only a was due at 10:00, so b stays hidden and the later count remains 0.
  EXPECT_EQ(today(), "open: a | upcoming: c | done: | later: 0") << "delivery brings it back";
}

TEST_F(TodayList, ActiveListPutsTimelessFirstThenTimeThenCreation) {
  create("in an hour", "2025-01-06T10:00");
  create("same minute first", "2025-01-06T09:30");
  create("same minute second", "2025-01-06T09:30");
  create("delivered", "2025-01-06T09:01");
  // Delivery leaves this one-time reminder without a next time, which puts it ahead of those that
  // still have one.
  deliver("2025-01-06T09:01");
  clock.set_local("2025-01-06T09:02");
  std::vector<std::string> order;
  for (const auto& r : call("reminders_active")) order.push_back(r["text"]);
  // The two reminders at 09:30 tie on time and keep the order in which they were created.
  EXPECT_EQ(order, (std::vector<std::string>{"delivered", "same minute first", "same minute second", "in an hour"}));
}

}  // namespace
}  // namespace nilora::testing
