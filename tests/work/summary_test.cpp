// The day summary and the report on a connection of their own: what they
// answer when the database fails under them.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "../reminders/reminder_fixture.h"
#include "work/report.h"
#include "work/summary.h"

namespace nilora::testing {
namespace {

TEST(DaySummaryFailure, AMissingReminderTableIsADatabaseError) {
  sql::Connection db = migrated_memory_db();
  const ClockReading now = reading_from(local_minutes(*parse_local_datetime("2025-03-05T10:00")) * 60000, 0);
  ASSERT_TRUE(day_summary_counts(db, now).has_value());
  ASSERT_TRUE(db.exec_batch("PRAGMA foreign_keys = OFF; DROP TABLE reminders;"));
  auto s = day_summary_counts(db, now);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().message(), "database error: no such table: reminders");
  // The report's own reminder count fails the same way, and nothing partial is answered.
  auto r = build_report(db, now, 7);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "database error: no such table: reminders");
}


// The report places each break event on a local day as SQLite's
// date(shown_at, modifier) does, whatever form the instant was stored in: the
// program's own form, the forms SQLite also reads, dates that do not exist and
// texts that are no instant at all, on both sides of local midnight.
TEST(ReportDays, PlacesEveryFormOfInstantAsSqliteDoes) {
  struct Event {
    const char* shown_at;
    const char* choice;  // nullptr: not answered yet
  };
  const Event events[] = {
      {"2025-03-04T18:29:59.999Z", "done"},  {"2025-03-04T18:30:00.000Z", "skip"},
      {"2025-03-04T04:59:00.000Z", "later"}, {"2025-03-05T05:00:00.000Z", nullptr},
      {"2025-03-03 20:00:00", "done"},       {"2025-03-03T20:00", "dismissed"},
      {"2025-03-02T23:00:00+02:00", "done"}, {"2025-03-02T10:00:00Z", "done"},
      {"2025-02-30T10:00:00.000Z", "done"},  {"2025-02-29T23:00:00.000Z", "later"},
      {"2025-03-01T24:00:00.000Z", "done"},  {"2025-03-01T10:60:00.000Z", "done"},
      {"yesterday", "done"},                 {"2024-12-31T23:59:59.999Z", "done"},
      {"9999-12-31T23:00:00.000Z", "done"},  {"2025-03-05T04:00:00.000", "done"},
  };
  for (const int64_t offset : {330, -300, 0}) {
    sql::Connection db = migrated_memory_db();
    auto insert = db.prepare(
        "INSERT INTO wellbeing_events (id, kind, shown_at, choice, created_at, updated_at) "
        "VALUES (lower(hex(randomblob(16))), ?1, ?2, ?3, ?2, ?2)");
    ASSERT_TRUE(insert.has_value());
    int n = 0;
    for (const auto& e : events) {
      ASSERT_TRUE(insert->bind_all(n++ % 2 ? "water" : "eyes", e.shown_at,
                                   e.choice ? std::optional<std::string>(e.choice) : std::nullopt));
      ASSERT_TRUE(insert->run());
      ASSERT_TRUE(insert->reset());
    }
    const ClockReading now =
        reading_from((local_minutes(*parse_local_datetime("2025-03-05T10:00")) - offset) * 60000, offset);
    SCOPED_TRACE(offset);
    auto r = build_report(db, now, 7);
    ASSERT_TRUE(r.has_value()) << r.error().message();

    // What SQLite answers for the same events, grouped as plain queries do.
    const std::string modifier = day_modifier(offset);
    const std::string start = local_to_utc_iso(*parse_local_datetime("2025-02-27T00:00"), now);
    auto days = db.prepare(
        "SELECT date(shown_at, ?2), COUNT(*), COUNT(*) FILTER (WHERE choice = 'done') FROM wellbeing_events "
        "WHERE shown_at >= ?1 AND shown_at <= ?3 GROUP BY 1");
    ASSERT_TRUE(days.has_value());
    ASSERT_TRUE(days->bind_all(start, modifier, format_utc_iso(now.utc_ms)));
    std::map<std::string, std::pair<uint32_t, uint32_t>> expected;
    while (*days->step()) {
      if (!days->is_null(0)) expected[days->text(0)] = {days->int64(1), days->int64(2)};
    }
    std::map<std::string, std::pair<uint32_t, uint32_t>> answered;
    for (const auto& d : r->days) {
      if (d.breaks_shown) answered[d.day] = {d.breaks_shown, d.breaks_done};
    }
    std::erase_if(expected, [&](const auto& e) {
      return std::none_of(r->days.begin(), r->days.end(), [&](const ReportDay& d) { return d.day == e.first; });
    });
    EXPECT_EQ(answered, expected);

    auto kinds = db.query_int64("SELECT COUNT(*) FROM wellbeing_events WHERE kind = 'water' AND shown_at >= ?1", start);
    ASSERT_TRUE(kinds.has_value());
    EXPECT_EQ(r->breaks[2].shown, **kinds);

    auto taken = db.prepare(
        "SELECT date(shown_at, ?1), MAX(CASE WHEN choice = 'done' THEN 1 ELSE 0 END) FROM wellbeing_events "
        "GROUP BY 1 ORDER BY 1 DESC LIMIT 400");
    ASSERT_TRUE(taken.has_value());
    ASSERT_TRUE(taken->bind_all(modifier));
    uint32_t streak = 0;
    while (*taken->step()) {
      if (taken->is_null(0)) continue;
      if (taken->int64(1)) {
        ++streak;
      } else if (taken->text(0) != format_local_day(now.local)) {
        break;
      }
    }
    EXPECT_EQ(r->streak, streak);
  }
}

}  // namespace
}  // namespace nilora::testing
