// Day summary, activity report and usage counters end to end through
// nilora-harness, on history seeded with plain SQL before the harness opens
// the database, at UTC+05:30 and UTC-05:00.

#include <string>
#include <vector>

#include "work_harness.h"

namespace nilora::testing {
namespace {

using nlohmann::json;

const std::vector<std::string> kNone = {};

// Local time 2025-03-02 10:00 at +05:30 is 04:30 UTC; local midnight is
// 2025-03-01T18:30Z.
const char* kIndiaHistory = R"SQL(
INSERT INTO wellbeing_events (id, kind, shown_at, choice, created_at, updated_at) VALUES
  ('w1', 'move',    '2025-03-01T20:00:00.000Z', 'done',      'x', 'x'),
  ('w2', 'eyes',    '2025-03-01T20:00:00.000Z', NULL,        'x', 'x'),
  ('w3', 'water',   '2025-03-01T20:00:00.000Z', 'done',      'x', 'x'),
  ('w4', 'move',    '2025-03-01T18:00:00.000Z', 'later',     'x', 'x'),
  ('w5', 'stretch', '2025-03-01T12:00:00.000Z', 'skip',      'x', 'x'),
  ('w6', 'eyes',    '2025-03-01T12:00:00.000Z', 'dismissed', 'x', 'x'),
  ('w7', 'break',   '2025-02-20T12:00:00.000Z', 'done',      'x', 'x');
INSERT INTO reminders (id, text, due_local, status, next_due_local, snoozed_until_local, created_at, updated_at) VALUES
  ('r1', 'tomorrow', '2025-03-03T09:00', 'active', '2025-03-03T09:00', NULL, 'x', 'x'),
  ('r2', 'passed',   '2025-03-02T09:00', 'active', '2025-03-02T09:00', NULL, 'x', 'x'),
  ('r3', 'snoozed',  '2025-03-02T08:00', 'active', NULL, '2025-03-02T11:00', 'x', 'x');
INSERT INTO reminder_events (id, reminder_id, kind, at, created_at, updated_at) VALUES
  ('e1', 'r2', 'delivered', '2025-03-02T03:30:00.000Z', 'x', 'x'),
  ('e2', 'r2', 'done',      '2025-03-02T03:35:00.000Z', 'x', 'x'),
  ('e3', 'r1', 'snoozed',   '2025-02-28T05:00:00.000Z', 'x', 'x'),
  ('e4', 'r1', 'done',      '2025-03-01T19:00:00.000Z', 'x', 'x'),
  ('e5', 'r1', 'skipped',   '2025-02-25T05:00:00.000Z', 'x', 'x'),
  ('e6', 'r1', 'done',      '2025-02-10T05:00:00.000Z', 'x', 'x');
INSERT INTO focus_sessions (id, started_at, planned_minutes, ended_at, outcome, created_at, updated_at) VALUES
  ('f1', '2025-03-01T18:20:00.000Z', 30, '2025-03-01T18:50:24.000Z', 'finished', 'x', 'x'),
  ('f2', '2025-03-02T03:00:00.000Z', 25, '2025-03-02T03:12:12.000Z', 'finished', 'x', 'x'),
  ('f3', '2025-03-02T03:20:00.000Z', 25, '2025-03-02T03:32:12.000Z', 'stopped',  'x', 'x'),
  ('f4', '2025-03-02T04:00:00.000Z', 25, '2025-03-02T03:00:00.000Z', 'stopped',  'x', 'x'),
  ('f5', '2025-03-02T04:10:00.000Z', 25, NULL, NULL, 'x', 'x');
UPDATE pet_progress SET days_together = 12;
)SQL";

TEST_F(WorkHarness, SummaryCountsFromLocalMidnightAtPlusFiveThirty) {
  seed(kIndiaHistory);
  call("day_summary", json::object());
  auto r = run("2025-03-02T10:00:00", 330);
  // f1 started before midnight and adds nothing; f4 ends before it starts
  // (the clock was set back) and adds nothing; f5 runs for 20 minutes so far,
  // so 12.2 + 12.2 + 20 = 44.4 minutes.
  EXPECT_EQ(r[0].ok, OJson::parse(R"({"remindersDone":2,"focusMinutes":44,"breaksTaken":2,"checkinsDone":1,"openCount":2,"daysTogether":12})"));
  EXPECT_EQ(r[0].changes(), kNone);

  // Start-up makes a fresh profile row when none is left, so an unreadable
  // count stands for a profile that cannot be read.
  seed("UPDATE pet_progress SET days_together = 'many'");
  call("day_summary", json::object());
  call("report", {{"days", 1}});
  auto bare = run("2025-03-02T10:00:00", 330);
  EXPECT_EQ(bare[0]["daysTogether"], 1);
  EXPECT_EQ(bare[1]["daysTogether"], 1);
}

TEST_F(WorkHarness, ReportPlacesEventsOnLocalDaysAtPlusFiveThirty) {
  seed(kIndiaHistory);
  call("report", {{"days", 7}});
  auto r = run("2025-03-02T10:00:00", 330);
  const OJson& rep = r[0].ok;
  ASSERT_EQ(rep["days"].size(), 7u);
  EXPECT_EQ(rep["days"][0]["day"], "2025-02-24");
  EXPECT_EQ(rep["days"][6], OJson::parse(R"({"day":"2025-03-02","breaksShown":3,"breaksDone":2,"remindersDone":2,"focusMinutes":44})"));
  EXPECT_EQ(rep["days"][5], OJson::parse(R"({"day":"2025-03-01","breaksShown":3,"breaksDone":0,"remindersDone":0,"focusMinutes":30})"));
  EXPECT_EQ(rep["days"][1], OJson::parse(R"({"day":"2025-02-25","breaksShown":0,"breaksDone":0,"remindersDone":0,"focusMinutes":0})"));
  EXPECT_EQ(rep["breaks"], OJson::parse(R"([
    {"kind":"move","shown":2,"done":1,"later":1,"skipped":0,"missed":0},
    {"kind":"eyes","shown":2,"done":0,"later":0,"skipped":0,"missed":2},
    {"kind":"water","shown":1,"done":1,"later":0,"skipped":0,"missed":0},
    {"kind":"stretch","shown":1,"done":0,"later":0,"skipped":1,"missed":0},
    {"kind":"break","shown":0,"done":0,"later":0,"skipped":0,"missed":0}])"));
  EXPECT_EQ(rep["reminders"], OJson::parse(R"({"shown":1,"done":2,"snoozed":1,"skipped":1,"upcoming":2})"));
  // The total rounds the raw sum 30.4 + 44.4, not the rounded days 30 + 44.
  EXPECT_EQ(rep["focus"], OJson::parse(R"({"sessions":5,"finished":2,"minutes":75})"));
  EXPECT_EQ(rep["streak"], 1);
  EXPECT_EQ(rep["daysTogether"], 12);
  EXPECT_EQ(r[0].changes(), kNone);
}

// Local time 2025-03-10 09:00 at -05:00 is 14:00 UTC.
TEST_F(WorkHarness, StreakWalksLocalDaysAtMinusFive) {
  seed(R"SQL(
INSERT INTO wellbeing_events (id, kind, shown_at, choice, created_at, updated_at) VALUES
  ('today',  'move', '2025-03-10T13:00:00.000Z', 'dismissed', 'x', 'x'),
  ('d9',     'move', '2025-03-10T03:00:00.000Z', 'done',      'x', 'x'),
  ('d7',     'eyes', '2025-03-07T15:00:00.000Z', 'done',      'x', 'x'),
  ('d6',     'move', '2025-03-06T17:00:00.000Z', 'skip',      'x', 'x'),
  ('d5',     'move', '2025-03-05T17:00:00.000Z', 'done',      'x', 'x');
)SQL");
  call("report", {{"days", 1}});
  call("report", {{"days", 90}});
  for (uint32_t bad : {0u, 91u, 4294967295u}) call("report", {{"days", bad}});
  auto r = run("2025-03-10T09:00:00", -300);
  // Today has nothing taken yet and is passed over; 8 March had no events
  // at all; 6 March had breaks but none taken.
  EXPECT_EQ(r[0]["streak"], 2);
  ASSERT_EQ(r[0]["days"].size(), 1u);
  // The 22:00 break of 9 March (03:00 UTC on the 10th) belongs to yesterday.
  EXPECT_EQ(r[0]["days"][0], OJson::parse(R"({"day":"2025-03-10","breaksShown":1,"breaksDone":0,"remindersDone":0,"focusMinutes":0})"));
  ASSERT_EQ(r[1]["days"].size(), 90u);
  EXPECT_EQ(r[1]["days"][0]["day"], "2024-12-11");
  EXPECT_EQ(r[1]["days"][89]["day"], "2025-03-10");
  EXPECT_EQ(r[1]["days"][88]["breaksDone"], 1);
  for (size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(r[i].error, "report covers 1 to 90 days") << i;
    EXPECT_EQ(r[i].changes(), kNone);
  }
}

TEST_F(WorkHarness, AStreakLongerThanFiveWeeksIsCountedWhole) {
  // 60 days with a break taken, one with a break skipped before them, and an
  // older taken day that the skipped one cuts off. Local 12:00 at -05:00 is
  // 17:00 UTC.
  std::string sql = "INSERT INTO wellbeing_events (id, kind, shown_at, choice, created_at, updated_at) VALUES ";
  const int64_t today = days_from_civil(*parse_local_datetime("2025-03-10T00:00"));
  for (int back = 1; back <= 62; ++back) {
    const std::string day = format_local_day(civil_from_minutes((today - back) * 1440));
    const char* choice = back == 61 ? "skip" : "done";
    sql += std::string(back == 1 ? "" : ",") + "('w" + std::to_string(back) + "', 'move', '" + day +
           "T17:00:00.000Z', '" + choice + "', 'x', 'x')";
  }
  seed(sql);
  call("report", {{"days", 7}});
  auto r = run("2025-03-10T09:00:00", -300);
  EXPECT_EQ(r[0]["streak"], 60);
}

TEST_F(WorkHarness, CountersCountPerCalendarDay) {
  clock("2025-03-05T23:59:00");
  call("counter_bump", {{"name", "typed_reminder"}});
  call("counter_bump", {{"name", "typed_reminder"}});
  call("counter_bump", {{"name", "quick_input_opened"}});
  clock("2025-03-06T00:01:00");
  call("counter_bump", {{"name", "typed_reminder"}});
  call("counter_bump", {{"name", "Typed_Reminder"}});
  call("counter_bump", {{"name", "typed_note_fallback"}});
  call("counter_bump", {{"name", "typed_low_confidence"}});
  auto r = run();
  for (size_t i : {1, 2, 3, 5, 7, 8}) {
    EXPECT_FALSE(r[i].failed) << r[i].error;
    EXPECT_TRUE(r[i].ok.is_null());
  }
  EXPECT_EQ(r[6].error, "unknown counter");
  for (const auto& reply : r) EXPECT_EQ(reply.changes(), kNone);
  EXPECT_EQ(query("SELECT count FROM counters WHERE name = 'typed_reminder' AND day_local = '2025-03-05'"), 2);
  EXPECT_EQ(query("SELECT count FROM counters WHERE name = 'typed_reminder' AND day_local = '2025-03-06'"), 1);
  EXPECT_EQ(query("SELECT COUNT(*) FROM counters"), 5);
  EXPECT_EQ(query("SELECT COUNT(*) FROM counters WHERE lower(name) <> name"), 0);
}

}  // namespace
}  // namespace nilora::testing
