#include "breaks/events.h"

#include <string>

#include "clock/clock.h"

namespace nilora {

Status record_nudge_shown(sql::Connection& db, int64_t now_ms, NudgeKind kind) {
  const std::string at = format_utc_iso(now_ms);
  auto r = db.execute(
      "INSERT INTO wellbeing_events (id, kind, shown_at, created_at, updated_at) VALUES (?1, ?2, ?3, ?3, ?3)",
      new_id(), nudge_kind_name(kind), at);
  if (!r) return fail(r.error());
  return {};
}

}  // namespace nilora
