// The daily plan and its day lists end to end through nilora-harness: the
// version guard, the 04:00 day check, today and pending around 04:00, paging
// and the 7-day history.

#include <string>
#include <vector>

#include "work_harness.h"

namespace nilora::testing {
namespace {

using nlohmann::json;

// The refusal of a save whose version differs from the stored one, compared word for word.
const std::string kPlanChanged = "This plan changed. Copy your draft, then reload the page.";
// The refusal of a save whose day is not the current business day.
const std::string kNewDay = "A new day has started. Copy your draft, then reopen Today.";
const std::vector<std::string> kWork = {"work"};
const std::vector<std::string> kNone = {};

// Builds the arguments of daily_save. The version is the one the caller last saw: 0 while the day
// has no stored plan, then the number the last accepted save returned.
json plan(const std::string& day, int64_t version, const std::string& reflection = "", bool reviewed = false,
          const std::string& goal = "") {
  return {{"input",
           {{"day", day}, {"goal", goal}, {"reflection", reflection}, {"nextStep", ""}, {"reviewed", reviewed},
            {"version", version}}}};
}

const json kFirstPage = {{"todayOffset", 0}, {"pendingOffset", 0}};

// Replies are read by the position of their call, so r[0] is the first snapshot and r[10] the
// last. An accepted save raises the version by one, and the next save has to send that new number.
TEST_F(WorkHarness, PlanSavesUnderItsVersion) {
  call("daily_snapshot", kFirstPage);
  // The three escaped bytes are U+3000, the ideographic space, so trimming has to cover more than
  // ASCII blanks to give "good day".
  call("daily_save", plan("2025-03-05", 0, "  good day \xE3\x80\x80"));
  call("daily_save", plan("2025-03-05", 1, "better", true));
  // Version 1 was used up by the save before, which made it 2, so this edit would overwrite text
  // its sender never saw.
  call("daily_save", plan("2025-03-05", 1, "lost edit"));
  call("daily_save", plan("2025-03-05", 0, "second window"));
  // 2003 characters go in and 2000 are stored: the length is measured after trimming. One more
  // real character, as in the next call, is refused.
  call("daily_save", plan("2025-03-05", 2, std::string(2000, 'r') + "   "));
  call("daily_save", plan("2025-03-05", 3, std::string(2001, 'r')));
  // The goal has a smaller limit than the reflection: 301 characters are already too many.
  call("daily_save", plan("2025-03-05", 3, "", false, std::string(301, 'g')));
  call("daily_save", plan("2025-03-04", 3, std::string(2001, 'r')));  // the day is checked first
  call("daily_save", plan("2025-03-05", 9, std::string(2001, 'r')));  // then the texts, then the version
  call("daily_snapshot", kFirstPage);
  auto r = run();
  // A day without a stored plan reads as an empty one at version 0, the number its first save must
  // send.
  EXPECT_EQ(r[0]["plan"], OJson::parse(R"({"day":"2025-03-05","goal":"","reflection":"","nextStep":"","reviewed":false,"version":0})"));
  EXPECT_EQ(r[0]["previous"], nullptr);
  EXPECT_EQ(r[0].changes(), kNone);
  EXPECT_EQ(r[1]["reflection"], "good day");
  EXPECT_EQ(r[1]["version"], 1);
  EXPECT_EQ(r[1].changes(), kWork);
  EXPECT_EQ(r[2]["version"], 2);
  EXPECT_EQ(r[2]["reviewed"], true);
  EXPECT_EQ(r[3].error, kPlanChanged);
  EXPECT_EQ(r[4].error, kPlanChanged);
  EXPECT_EQ(r[5]["reflection"], std::string(2000, 'r'));
  EXPECT_EQ(r[5]["version"], 3);
  EXPECT_EQ(r[6].error, "That text is too long");
  EXPECT_EQ(r[7].error, "That text is too long");
  EXPECT_EQ(r[8].error, kNewDay);
  EXPECT_EQ(r[9].error, "That text is too long");
  // A refused save announces no change; an accepted one announces "work".
  for (size_t i : {3, 4, 6, 7, 8, 9}) EXPECT_EQ(r[i].changes(), kNone) << i;
  EXPECT_EQ(r[10]["plan"]["version"], 3);
  EXPECT_EQ(r[10]["plan"]["reflection"], std::string(2000, 'r'));
  // The accepted saves all updated the same row for the day.
  EXPECT_EQ(query("SELECT COUNT(*) FROM daily_plans"), 1);
}

// A clock step takes a place among the replies too, so the saves are r[0], r[2] and r[4] and the
// snapshot is r[5].
TEST_F(WorkHarness, PlanDayEndsAtFourInTheMorning) {
  call("daily_save", plan("2025-03-05", 0, "late night"));
  clock("2025-03-06T03:59:00");
  call("daily_save", plan("2025-03-05", 1, "still the fifth"));
  clock("2025-03-06T04:00:00");
  call("daily_save", plan("2025-03-05", 2, "too late"));
  call("daily_snapshot", kFirstPage);
  // The time given here is the one the calls before the first clock step run at.
  auto r = run("2025-03-05T23:30:00");
  EXPECT_EQ(r[0]["day"], "2025-03-05");
  EXPECT_EQ(r[2]["version"], 2);
  EXPECT_EQ(r[4].error, kNewDay);
  EXPECT_EQ(r[5]["plan"]["day"], "2025-03-06");
  EXPECT_EQ(r[5]["plan"]["version"], 0);
  // The refused "too late" left no trace: the old day keeps its last accepted text.
  EXPECT_EQ(r[5]["previous"]["reflection"], "still the fifth");
}

TEST_F(WorkHarness, TodayAndPendingAroundFourInTheMorning) {
  // Business day 5 March until 04:00 on the 6th.
  seed(
      "INSERT INTO work_tasks (id, text, completed, planned_for, created_day, created_at, updated_at) VALUES "
      "('a', 'planned yesterday', 0, '2025-03-04', '2025-03-01', '1', 'x'),"
      "('b', 'planned yesterday, done', 1, '2025-03-04', '2025-03-01', '2', 'x'),"
      "('c', 'made yesterday', 0, NULL, '2025-03-04', '3', 'x'),"
      "('d', 'made today', 0, NULL, '2025-03-05', '4', 'x'),"
      "('e', 'planned today', 0, '2025-03-05', '2025-03-01', '5', 'x'),"
      "('f', 'planned today, done', 1, '2025-03-05', '2025-03-01', '6', 'x'),"
      "('g', 'planned tomorrow', 0, '2025-03-06', '2025-03-01', '7', 'x')");
  call("daily_snapshot", kFirstPage);
  clock("2025-03-06T04:00:00");
  call("daily_snapshot", kFirstPage);
  auto r = run("2025-03-06T03:59:00");
  // Keeps the order of the reply, so the comparisons below check sorting as well as membership.
  auto ids = [](const OJson& list) {
    std::vector<std::string> out;
    for (const auto& t : list) out.push_back(t["id"]);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(ids(r[0]["today"]), (V{"e", "f"}));  // open first, then done
  // Pending holds open tasks planned for an earlier day, or unplanned ones made on an earlier day.
  // So b is out because it is done, d because it was made today, and g because its day is still to
  // come.
  EXPECT_EQ(ids(r[0]["pending"]), (V{"a", "c"}));
  EXPECT_EQ(r[0]["todayTotal"], 2);
  EXPECT_EQ(r[0]["pendingTotal"], 2);
  EXPECT_EQ(r[0]["done"], 1);
  EXPECT_EQ(r[0]["plan"]["day"], "2025-03-05");
  EXPECT_EQ(ids(r[2]["today"]), (V{"g"}));
  // At 04:00 the 5th becomes an earlier day, so d and e move in, while the finished f drops out of
  // both lists.
  EXPECT_EQ(ids(r[2]["pending"]), (V{"a", "c", "d", "e"}));
  EXPECT_EQ(r[2]["done"], 0);
  EXPECT_EQ(r[2]["plan"]["day"], "2025-03-06");
}

TEST_F(WorkHarness, DayListsPageByFifty) {
  std::string sql = "BEGIN;";
  for (int i = 0; i < 120; ++i) {
    char stamp[32];
    // One second apart, so creation order equals number order: i = 75 gives 08:01:15.
    std::snprintf(stamp, sizeof stamp, "2025-03-05T08:%02d:%02d.000Z", i / 60, i % 60);
    sql += std::string("INSERT INTO work_tasks (id, text, planned_for, created_day, created_at, updated_at) VALUES ('t") +
           std::to_string(1000 + i) + "', 'n" + std::to_string(i) + "', '2025-03-05', '2025-03-05', '" + stamp +
           "', '" + stamp + "');";
  }
  seed(sql + "COMMIT;");
  // Both offsets lie past the end. With 120 tasks, 170 falls back to the last page, which starts
  // at 100 and holds 20; an empty list falls back to 0.
  call("daily_snapshot", {{"todayOffset", 170}, {"pendingOffset", 4294967295u}});
  // An offset inside a page is rounded down to its start: 75 becomes 50.
  call("daily_snapshot", {{"todayOffset", 75}, {"pendingOffset", 0}});
  auto r = run();
  EXPECT_EQ(r[0]["todayOffset"], 100);
  EXPECT_EQ(r[0]["today"].size(), 20u);
  EXPECT_EQ(r[0]["today"][0]["text"], "n100");
  EXPECT_EQ(r[0]["pendingOffset"], 0);
  EXPECT_EQ(r[0]["pendingTotal"], 0);
  EXPECT_EQ(r[0]["pageSize"], 50);
  EXPECT_EQ(r[1]["todayOffset"], 50);
  EXPECT_EQ(r[1]["today"].size(), 50u);
  EXPECT_EQ(r[1]["today"][0]["text"], "n50");
  EXPECT_EQ(r[1]["today"][49]["text"], "n99");
}

TEST_F(WorkHarness, HistoryHoldsTheSevenNewestEarlierDays) {
  std::string sql = "BEGIN;";
  for (int d = 1; d <= 9; ++d) {
    char day[16];
    std::snprintf(day, sizeof day, "2025-03-%02d", d);
    // Days 1 to 8 have a note and are reviewed; day 9 has neither.
    sql += std::string("INSERT INTO daily_plans (id, day, reflection, reviewed, created_at, updated_at) VALUES ('d") +
           day + "', '" + day + "', '" + (d == 9 ? "" : "note") + "', " + (d == 9 ? "0" : "1") + ", 'x', 'x');";
  }
  seed(sql + "INSERT INTO daily_plans (id, day, created_at, updated_at) VALUES ('today', '2025-03-10', 'x', 'x');"
             "COMMIT;");
  call("daily_snapshot", kFirstPage);
  auto r = run("2025-03-10T12:00:00");
  // Nine earlier days are stored, so the 1st and 2nd fall off the end, and today's own row is not
  // counted as history.
  ASSERT_EQ(r[0]["history"].size(), 7u);
  EXPECT_EQ(r[0]["history"][0]["day"], "2025-03-09");
  EXPECT_EQ(r[0]["history"][6]["day"], "2025-03-03");
  // An earlier day left empty and not ended still counts as the previous one.
  EXPECT_EQ(r[0]["previous"], r[0]["history"][0]);
  EXPECT_EQ(r[0]["previous"]["reviewed"], false);
  EXPECT_EQ(r[0]["plan"]["day"], "2025-03-10");
  // The seeded row names no version and still reads as 1, which sets a stored plan apart from a
  // missing one at 0.
  EXPECT_EQ(r[0]["plan"]["version"], 1);
}

}  // namespace
}  // namespace nilora::testing
