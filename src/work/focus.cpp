/*
 * Reads the open focus session from the database and turns it into JSON for the pages. An open
 * session is a row with neither an end nor a deletion mark.
 */
#include "work/focus.h"

#include <limits>

namespace nilora {

Result<std::optional<FocusSession>> current_focus(sql::Connection& db) {
  auto st = db.prepare(
      "SELECT id, started_at, planned_minutes, task_id FROM focus_sessions\n"
      "WHERE ended_at IS NULL AND deleted_at IS NULL ORDER BY started_at DESC LIMIT 1");
  if (!st) return fail(st.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  // Having no open session is a success with an empty value, so callers can tell it from a
  // database error.
  if (!*row) return std::optional<FocusSession>{};
  FocusSession s;
  auto id = st->get_text(0);
  if (!id) return fail(id.error());
  auto started = st->get_text(1);
  if (!started) return fail(started.error());
  auto minutes = st->get_int64(2);
  if (!minutes) return fail(minutes.error());
  // Checked before the cast, which would wrap: 4294967296 would become 0 minutes.
  if (*minutes < 0 || *minutes > std::numeric_limits<uint32_t>::max()) {
    return fail(AppError::db("planned minutes out of range at index 2"));
  }
  s.id = std::move(*id);
  s.started_at = std::move(*started);
  s.planned_minutes = static_cast<uint32_t>(*minutes);
  if (!st->is_null(3)) {
    auto task = st->get_text(3);
    if (!task) return fail(task.error());
    s.task_id = std::move(*task);
  }
  return std::optional<FocusSession>{std::move(s)};
}

nlohmann::ordered_json focus_session_to_json(const FocusSession& s) {
  nlohmann::ordered_json j;
  j["id"] = s.id;
  j["startedAt"] = s.started_at;
  j["plannedMinutes"] = s.planned_minutes;
  // The key is written even without a task, as null.
  j["taskId"] = s.task_id ? nlohmann::ordered_json(*s.task_id) : nlohmann::ordered_json(nullptr);
  return j;
}

}  // namespace nilora
