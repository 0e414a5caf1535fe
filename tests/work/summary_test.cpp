// The day summary and the report on a connection of their own: what they
// answer when the database fails under them.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace nilora::testing
