/*
 * Supplies the figures of the day summary, plus two pieces the report uses as well: the SQL for
 * focus minutes and the days-together count. The history queries share one lower bound, local
 * midnight as UTC text, and the first query that fails ends the summary with its error.
 */
#include "work/summary.h"

#include <limits>

#include "reminders/actions.h"
#include "work/records.h"

namespace nilora {

// julianday counts days, so the difference times 1440 is minutes: 0.0625 of a day gives 90. MAX
// with two arguments is SQLite's scalar form, so a caller can wrap the expression in SUM.
std::string focus_minutes_sql(int now_parameter) {
  const std::string now = "?" + std::to_string(now_parameter);
  return "MAX((julianday(COALESCE(ended_at, " + now + ")) - julianday(started_at)) * 1440, 0)";
}

uint32_t read_days_together(sql::Connection& db) {
  auto days = db.query_int64(
      "SELECT days_together FROM pet_progress WHERE deleted_at IS NULL ORDER BY created_at, id LIMIT 1");
  // The tests run in this order so that the value is read only once it exists; the range test
  // keeps the cast from wrapping.
  if (!days || !*days || **days < 0 || **days > std::numeric_limits<uint32_t>::max()) return 1;
  return static_cast<uint32_t>(**days);
}

Result<DaySummary> day_summary_counts(sql::Connection& db, const ClockReading& now) {
  LocalDateTime midnight = now.local;
  midnight.hour = 0;
  midnight.minute = 0;
  const std::string since = local_to_utc_iso(midnight, now);
  const std::string now_text = format_utc_iso(now.utc_ms);
  DaySummary s;

  auto done = query_count(
      db, "SELECT COUNT(*) FROM reminder_events WHERE kind = 'done' AND deleted_at IS NULL AND at >= ?1", since);
  if (!done) return fail(done.error());
  s.reminders_done = *done;
  // A check-in is one shown_at: the breaks taken at it share the instant.
  if (auto counts = query_counts(db,
                                 "SELECT COUNT(*), COUNT(DISTINCT shown_at) FROM wellbeing_events WHERE choice = "
                                 "'done' AND deleted_at IS NULL AND shown_at >= ?1",
                                 {&s.breaks_taken, &s.checkins_done}, since);
      !counts) {
    return fail(counts.error());
  }

  // A session belongs to the day it started: one begun at 23:50 adds nothing after midnight, not
  // even its later minutes.
  auto st = db.prepare("SELECT COALESCE(SUM(" + focus_minutes_sql(2) +
                       "), 0)\nFROM focus_sessions WHERE deleted_at IS NULL AND started_at >= ?1");
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(since, now_text); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  // COALESCE turns the NULL sum of a day without sessions into 0.
  if (*row) s.focus_minutes = round_to_count(st->real(0));

  auto today = build_reminders_today(db, now);
  if (!today) return fail(today.error());
  const size_t open = today->open.size() + today->upcoming.size();
  s.open_count = open > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                             : static_cast<uint32_t>(open);
  s.days_together = read_days_together(db);
  return s;
}

nlohmann::ordered_json day_summary_to_json(const DaySummary& s) {
  nlohmann::ordered_json j;
  j["remindersDone"] = s.reminders_done;
  j["focusMinutes"] = s.focus_minutes;
  j["breaksTaken"] = s.breaks_taken;
  j["checkinsDone"] = s.checkins_done;
  j["openCount"] = s.open_count;
  j["daysTogether"] = s.days_together;
  return j;
}

}  // namespace nilora
