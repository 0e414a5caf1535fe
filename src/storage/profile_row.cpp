/*
 * Inserts the first profile row in one conditional statement, so a repeated call changes nothing
 * while a live row exists; soft-deleted rows do not count.
 */
#include "storage/profile_row.h"

namespace nilora {

Status ensure_profile_row(sql::Connection& conn, const ClockReading& now) {
  auto r = conn.execute(
      "INSERT INTO pet_progress (id, first_day_local, last_seen_local, days_together, created_at, updated_at) "
      "SELECT ?1, ?2, ?2, 1, ?3, ?3 WHERE NOT EXISTS (SELECT 1 FROM pet_progress WHERE deleted_at IS NULL)",
      new_id(), format_local_day(now.local), format_utc_iso(now.utc_ms));
  if (!r) return fail(r.error());
  return {};
}

}  // namespace nilora
