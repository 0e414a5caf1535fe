/*
 * Counts with an update first and an insert only when no row took it, refusing names outside the
 * fixed list before any SQL runs.
 */
#include "work/counters.h"

#include <algorithm>

namespace nilora {

Status bump_counter(sql::Connection& db, const ClockReading& now, std::string_view name) {
  if (std::find(kCounterNames.begin(), kCounterNames.end(), name) == kCounterNames.end()) {
    return fail(AppError::invalid("unknown counter"));
  }
  // This day turns at midnight, so a bump at 01:00 goes to the new date, unlike in the daily plan.
  const std::string day = format_local_day(now.local);
  const std::string stamp = format_utc_iso(now.utc_ms);
  // No transaction: the connection lock keeps every other writer out between
  // the two statements.
  auto bumped = db.execute(
      "UPDATE counters SET count = count + 1, updated_at = ?3 WHERE name = ?1 AND day_local = ?2 AND deleted_at IS NULL",
      name, day, stamp);
  if (!bumped) return fail(bumped.error());
  // Zero rows changed means today has no live row yet, so the insert starts it at 1.
  if (*bumped > 0) return {};
  auto made = db.execute(
      "INSERT INTO counters (id, name, day_local, count, created_at, updated_at) VALUES (?1, ?2, ?3, 1, ?4, ?4)",
      new_id(), name, day, stamp);
  if (!made) return fail(made.error());
  return {};
}

}  // namespace nilora
