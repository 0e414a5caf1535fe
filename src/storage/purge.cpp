/*
 * Turns one clock reading into three text limits and deletes the rows that fall before them. Rows
 * pointing at a purged reminder or note are removed or unlinked first, while the subqueries can
 * still find the deleted parent. A failure keeps the deletions already made, and a later run picks
 * up the rest.
 */
#include "storage/purge.h"

#include <array>

namespace nilora {

PurgeLimits purge_limits(const ClockReading& now) {
  constexpr int64_t kNinetyDaysMs = 90LL * 86'400'000LL;
  constexpr int64_t kNinetyDaysMinutes = 90LL * 1440LL;
  PurgeLimits l;
  // The deletes compare with a strict <, so the extra millisecond takes in a row marked at this
  // very instant.
  l.deleted_before = format_utc_iso(now.utc_ms + 1);
  l.history_before = format_utc_iso(now.utc_ms - kNinetyDaysMs);
  // Counted back in local minutes, 90 * 1440 = 129600, because counters are compared by local day,
  // not by UTC instant.
  l.counters_before = format_local_day(civil_from_minutes(local_minutes(now.local) - kNinetyDaysMinutes));
  return l;
}

Status purge_old_rows(sql::Connection& conn, const PurgeLimits& l) {
  const std::string& T = l.deleted_before;
  const std::string& G = l.history_before;
  const std::string& L = l.counters_before;
  auto run = [&](std::string_view sql, const auto&... values) -> Status {
    auto r = conn.execute(sql, values...);
    if (!r) return fail(r.error());
    return {};
  };

  if (auto r = run("PRAGMA secure_delete = 1"); !r) return r;
  if (auto r = run("DELETE FROM reminder_events WHERE at < ?1 OR (deleted_at IS NOT NULL AND deleted_at < ?2)"
                   " OR reminder_id IN (SELECT id FROM reminders WHERE deleted_at < ?2)",
                   G, T);
      !r)
    return r;
  // A note outlives its reminder, so only the link is cleared.
  if (auto r = run("UPDATE notes SET reminder_id = NULL WHERE reminder_id IN "
                   "(SELECT id FROM reminders WHERE deleted_at < ?1)",
                   T);
      !r)
    return r;
  if (auto r = run("DELETE FROM note_tags WHERE note_id IN (SELECT id FROM notes WHERE deleted_at < ?1)"
                   " OR deleted_at < ?1",
                   T);
      !r)
    return r;
  static constexpr std::array<std::string_view, 9> kTables = {
      "work_tasks", "work_projects",  "reminders",     "notes", "tags", "leave_days",
      "preferences", "unlocked_items", "content_packs"};
  for (std::string_view table : kTables) {
    // Table names come from the fixed list above, never from input.
    std::string sql = "DELETE FROM " + std::string(table) + " WHERE deleted_at < ?1";
    // A live row has a null deleted_at, which makes the comparison null rather than true, so it
    // stays.
    if (auto r = run(sql, T); !r) return r;
  }
  if (auto r = run("DELETE FROM wellbeing_events WHERE shown_at < ?1 OR deleted_at < ?2", G, T); !r) return r;
  if (auto r = run("DELETE FROM focus_sessions WHERE started_at < ?1 OR deleted_at < ?2", G, T); !r) return r;
  if (auto r = run("DELETE FROM counters WHERE day_local < ?1 OR deleted_at < ?2", L, T); !r) return r;
  return {};
}

}  // namespace nilora
