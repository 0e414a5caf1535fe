/*
 * Checks which rows the purge removes for good: those marked as deleted, and history older than 90
 * days. The fixture fixes the clock and opens a fully migrated database; a test inserts rows on
 * both sides of a limit, runs the purge and lists the ids that are left. The limits are computed
 * from the clock first and then handed to the purge with the connection. Foreign keys shape the
 * outcome, because rows that refer to a reminder, note or tag have to be dealt with before it can
 * go.
 */
#include "storage/purge.h"

#include <gtest/gtest.h>

#include "storage_test_util.h"

namespace nilora {
namespace {

using namespace testing_db;

// Both units are in milliseconds, like the utc_ms they are added to.
constexpr int64_t kMinute = 60'000;
constexpr int64_t kDay = 86'400'000;

// GoogleTest builds a new fixture for each test, so each one starts with its own database holding
// only the seed rows.
class PurgeTest : public ::testing::Test {
 protected:
  // Sunday 2025-06-15 12:00 local, two hours ahead of UTC.
  ClockReading now = [] {
    // Local minutes less the 120 minutes of offset give 10:00 UTC, the instant that the literals
    // in the tests are worked out from.
    LocalDateTime t{2025, 6, 15, 12, 0};
    return reading_from((local_minutes(t) - 120) * kMinute, 120);
  }();
  sql::Connection c = open_latest();

  // Gives a quoted SQL literal ready to be joined into a statement: at(-kMinute) is
  // '2025-06-15T09:59:00.000Z'.
  std::string at(int64_t delta_ms) { return "'" + format_utc_iso(now.utc_ms + delta_ms) + "'"; }
  // Fills created_at and updated_at with a time 400 days back. Rows stamped this way still survive
  // below, which shows that the purge does not judge age by these two columns.
  std::string stamp() { return at(-400 * kDay) + ", " + at(-400 * kDay); }

  Status purge() { return purge_old_rows(c, purge_limits(now)); }
};

TEST_F(PurgeTest, Limits) {
  PurgeLimits l = purge_limits(now);
  // One millisecond past now, so that a mark made at this very instant falls before the limit and
  // its row goes too.
  EXPECT_EQ(l.deleted_before, "2025-06-15T10:00:00.001Z");
  // Ninety days back: 15 days of June, 31 of May and 30 of April make 76, and the other 14 lead
  // from 31 March to 17 March.
  EXPECT_EQ(l.history_before, "2025-03-17T10:00:00.000Z");
  EXPECT_EQ(l.counters_before, "2025-03-17");
  // The counters' day counts back from the local wall clock, not from UTC.
  ClockReading early = reading_from((local_minutes({2025, 6, 15, 0, 10}) - 330) * kMinute, 330);
  // At 00:10 local time, 330 minutes ahead of UTC, the UTC date is still 14 June. Counting from
  // that date would give 16 March; the local date gives 17 March.
  EXPECT_EQ(purge_limits(early).counters_before, "2025-03-17");
  EXPECT_EQ(format_utc_iso(early.utc_ms), "2025-06-14T18:40:00.000Z");
}

TEST_F(PurgeTest, SoftDeletedReminderGoesWithItsHistoryAndLinks) {
  // Marks a minute ago, right now and a minute ahead surround the limit. The first two reminders
  // go; the one with a future mark stays, like the one with no mark.
  exec(c, "INSERT INTO reminders (id, text, due_local, created_at, updated_at, deleted_at) VALUES "
          "('gone', 'a', '2025-06-15T10:00', " + stamp() + ", " + at(-kMinute) + "), "
          "('now', 'b', '2025-06-15T10:00', " + stamp() + ", " + at(0) + "), "
          "('future', 'c', '2025-06-15T10:00', " + stamp() + ", " + at(kMinute) + "), "
          "('live', 'd', '2025-06-15T10:00', " + stamp() + ", NULL)");
  // An event can go for three reasons: its reminder goes (e-gone-recent, only a minute old), it is
  // over 90 days old (e-old), or it is marked itself (e-marked). Exactly 90 days is not yet too
  // old, so e-edge stays.
  exec(c, "INSERT INTO reminder_events (id, reminder_id, kind, at, created_at, updated_at, deleted_at) VALUES "
          "('e-gone-recent', 'gone', 'delivered', " + at(-kMinute) + ", " + stamp() + ", NULL), "
          "('e-old', 'live', 'delivered', " + at(-91 * kDay) + ", " + stamp() + ", NULL), "
          "('e-edge', 'live', 'delivered', " + at(-90 * kDay) + ", " + stamp() + ", NULL), "
          "('e-recent', 'live', 'done', " + at(-89 * kDay) + ", " + stamp() + ", NULL), "
          "('e-marked', 'live', 'done', " + at(-kDay) + ", " + stamp() + ", " + at(-kMinute) + ")");
  exec(c, "INSERT INTO notes (id, text, reminder_id, created_at, updated_at) VALUES "
          "('n1', 'keep my words', 'gone', " + stamp() + ")");
  ASSERT_TRUE(purge());
  EXPECT_EQ(rows(c, "SELECT id FROM reminders ORDER BY id"), (std::vector<std::string>{"future", "live"}));
  EXPECT_EQ(rows(c, "SELECT id FROM reminder_events ORDER BY id"),
            (std::vector<std::string>{"e-edge", "e-recent"}));
  // The note outlives its reminder. Its link has to be cleared first, since the foreign key
  // refuses to delete a reminder that a note still names.
  EXPECT_EQ(one(c, "SELECT text, reminder_id FROM notes"), "keep my words|NULL");
}

TEST_F(PurgeTest, EveryTableLosesItsMarkedRowsOnly) {
  const std::string past = at(-kMinute);
  exec(c, "INSERT INTO work_projects (id, name, created_at, updated_at, deleted_at) VALUES "
          "('p-live', 'x', " + stamp() + ", NULL), ('p-gone', 'x', " + stamp() + ", " + past + ")");
  exec(c, "INSERT INTO work_tasks (id, text, created_at, updated_at, deleted_at) VALUES "
          "('t-live', 'x', " + stamp() + ", NULL), ('t-gone', 'x', " + stamp() + ", " + past + ")");
  exec(c, "INSERT INTO notes (id, text, created_at, updated_at, deleted_at) VALUES "
          "('n-live', 'x', " + stamp() + ", NULL), ('n-gone', 'x', " + stamp() + ", " + past + ")");
  exec(c, "INSERT INTO tags (id, name, created_at, updated_at, deleted_at) VALUES "
          "('g-live', 'a', " + stamp() + ", NULL), ('g-gone', 'b', " + stamp() + ", " + past + ")");
  // The first link is not marked but belongs to a note that goes, so it must go along. The second
  // is marked itself, and while it existed the tag g-gone could not be deleted.
  exec(c, "INSERT INTO note_tags (id, note_id, tag_id, created_at, updated_at, deleted_at) VALUES "
          "('l-of-gone-note', 'n-gone', 'g-live', " + stamp() + ", NULL), "
          "('l-marked', 'n-live', 'g-gone', " + stamp() + ", " + past + "), "
          "('l-live', 'n-live', 'g-live', " + stamp() + ", NULL)");
  // A day in 2020 stays as long as it is not marked: leave days have no age limit.
  exec(c, "INSERT INTO leave_days (id, day_local, created_at, updated_at, deleted_at) VALUES "
          "('d-live', '2020-01-01', " + stamp() + ", NULL), ('d-gone', '2020-01-02', " + stamp() + ", " + past + ")");
  exec(c, "INSERT INTO preferences (id, key, value, created_at, updated_at, deleted_at) VALUES "
          "('k-live', 'theme', '\"dark\"', " + stamp() + ", NULL), ('k-gone', 'x', '1', " + stamp() + ", " + past + ")");
  // The live item was unlocked 500 days ago and stays, so unlocked items have no age limit either.
  exec(c, "INSERT INTO unlocked_items (id, item_id, unlocked_at, created_at, updated_at, deleted_at) VALUES "
          "('u-live', 'a', " + at(-500 * kDay) + ", " + stamp() + ", NULL), "
          "('u-gone', 'b', " + at(0) + ", " + stamp() + ", " + past + ")");
  exec(c, "INSERT INTO content_packs (id, pack_id, kind, version, created_at, updated_at, deleted_at) VALUES "
          "('c-live', 'a', 'cosmetic', '1', " + stamp() + ", NULL), "
          "('c-gone', 'b', 'cosmetic', '1', " + stamp() + ", " + past + ")");
  // Age is taken from shown_at: w-recent was created 400 days ago by its stamp but shown 89 days
  // ago, and it stays. Focus sessions below follow the same rule with started_at.
  exec(c, "INSERT INTO wellbeing_events (id, kind, shown_at, created_at, updated_at, deleted_at) VALUES "
          "('w-old', 'move', " + at(-91 * kDay) + ", " + stamp() + ", NULL), "
          "('w-recent', 'move', " + at(-89 * kDay) + ", " + stamp() + ", NULL), "
          "('w-gone', 'move', " + at(-kDay) + ", " + stamp() + ", " + past + ")");
  exec(c, "INSERT INTO focus_sessions (id, started_at, planned_minutes, created_at, updated_at, deleted_at) VALUES "
          "('f-old', " + at(-91 * kDay) + ", 25, " + stamp() + ", NULL), "
          "('f-recent', " + at(-89 * kDay) + ", 25, " + stamp() + ", NULL), "
          "('f-gone', " + at(-kDay) + ", 25, " + stamp() + ", " + past + ")");
  // Counters are compared by local day. The limit day 2025-03-17 itself is kept, the day before
  // goes, and today's counter goes only because of its mark.
  exec(c, "INSERT INTO counters (id, name, day_local, count, created_at, updated_at, deleted_at) VALUES "
          "('c-edge', 'x', '2025-03-17', 1, " + stamp() + ", NULL), "
          "('c-old', 'x', '2025-03-16', 1, " + stamp() + ", NULL), "
          "('c-gone', 'y', '2025-06-15', 1, " + stamp() + ", " + past + ")");
  // Tables the purge never touches keep even marked rows.
  exec(c, "UPDATE wellbeing_settings SET deleted_at = " + past + " WHERE kind = 'move'");
  exec(c, "INSERT INTO daily_plans (id, day, created_at, updated_at, deleted_at) VALUES "
          "('plan', '2020-01-01', " + stamp() + ", " + past + ")");

  ASSERT_TRUE(purge());
  auto ids = [&](const char* table) { return rows(c, std::string("SELECT id FROM ") + table + " ORDER BY id"); };
  using V = std::vector<std::string>;
  EXPECT_EQ(ids("work_projects"), V{"p-live"});
  EXPECT_EQ(ids("work_tasks"), V{"t-live"});
  EXPECT_EQ(ids("notes"), V{"n-live"});
  EXPECT_EQ(ids("tags"), V{"g-live"});
  EXPECT_EQ(ids("note_tags"), V{"l-live"});
  EXPECT_EQ(ids("leave_days"), V{"d-live"});
  EXPECT_EQ(ids("preferences"), V{"k-live"});
  EXPECT_EQ(ids("unlocked_items"), V{"u-live"});
  EXPECT_EQ(ids("content_packs"), V{"c-live"});
  EXPECT_EQ(ids("wellbeing_events"), V{"w-recent"});
  EXPECT_EQ(ids("focus_sessions"), V{"f-recent"});
  EXPECT_EQ(ids("counters"), V{"c-edge"});
  // The five include the marked 'move' row.
  EXPECT_EQ(one(c, "SELECT count(*) FROM wellbeing_settings"), "5");
  EXPECT_EQ(ids("daily_plans"), V{"plan"});
}

// Shows the order of the statements and that they are not one unit: notes come before tags, and
// leave days and counters come after them.
TEST_F(PurgeTest, TheFirstFailingStatementEndsThePurge) {
  const std::string past = at(-kMinute);
  // A marked tag that a live link still names: deleting it breaks the foreign key.
  exec(c, "INSERT INTO notes (id, text, created_at, updated_at, deleted_at) VALUES "
          "('n-live', 'x', " + stamp() + ", NULL), ('n-gone', 'x', " + stamp() + ", " + past + ")");
  exec(c, "INSERT INTO tags (id, name, created_at, updated_at, deleted_at) VALUES "
          "('g-gone', 'b', " + stamp() + ", " + past + ")");
  // Neither this link nor its note is marked, so the purge leaves the link in place and it still
  // holds the tag when the tag's turn comes.
  exec(c, "INSERT INTO note_tags (id, note_id, tag_id, created_at, updated_at) VALUES "
          "('l-live', 'n-live', 'g-gone', " + stamp() + ")");
  exec(c, "INSERT INTO leave_days (id, day_local, created_at, updated_at, deleted_at) VALUES "
          "('d-gone', '2020-01-02', " + stamp() + ", " + past + ")");
  exec(c, "INSERT INTO counters (id, name, day_local, count, created_at, updated_at) VALUES "
          "('c-old', 'x', '2020-01-01', 1, " + stamp() + ")");
  auto r = purge();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "database error: FOREIGN KEY constraint failed");
  // The deleted note stays deleted although the purge reports an error, so the work done before a
  // failure is kept and not rolled back.
  EXPECT_EQ(one(c, "SELECT group_concat(id) FROM notes"), "n-live");  // before the failure: done
  EXPECT_EQ(one(c, "SELECT count(*) FROM tags"), "1");
  EXPECT_EQ(one(c, "SELECT count(*) FROM leave_days"), "1");  // after it: not run
  EXPECT_EQ(one(c, "SELECT count(*) FROM counters"), "1");
  EXPECT_FALSE(c.in_transaction());
}

// Statements that match no rows are not an error, and the seed rows of a new file, five breaks and
// seven weekdays, are left alone.
TEST_F(PurgeTest, NothingToDoIsASuccess) {
  ASSERT_TRUE(purge());
  EXPECT_EQ(one(c, "SELECT count(*) FROM wellbeing_settings"), "5");
  EXPECT_EQ(one(c, "SELECT count(*) FROM work_schedule"), "7");
}

}  // namespace
}  // namespace nilora
