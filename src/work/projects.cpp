/*
 * Stores and reads the projects of the work list. Writes run in an immediate transaction and reach
 * the commit only after their checks hold, so an early return leaves without committing. Update
 * and delete name the version the caller last saw and match it in the SQL itself. Create and
 * update read the row back through get_project, so the caller receives the new version and the
 * current task counts.
 */
#include "work/projects.h"

namespace nilora {

Result<WorkProject> get_project(sql::Connection& db, const std::string& id) {
  auto st = db.prepare("SELECT " + std::string(kProjectColumns) +
                       " FROM work_projects WHERE id = ?1 AND deleted_at IS NULL");
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(id); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(AppError::not_found());
  return project_from_row(*st);
}

Status require_project(sql::Connection& db, const std::optional<std::string>& project_id) {
  if (!project_id) return {};
  auto p = get_project(db, *project_id);
  if (!p) return fail(p.error());
  return {};
}

Result<WorkProject> create_project(sql::Connection& db, const ClockReading& now, std::string_view raw_name) {
  // Checked before the transaction begins, so refused text never takes the write lock.
  auto name = check_text(raw_name, kProjectNameMax, true);
  if (!name) return fail(name.error());
  // Taking the write lock before counting keeps another connection from adding a project between
  // the count and the insert.
  auto tx = sql::Transaction::begin(db, "BEGIN IMMEDIATE");
  if (!tx) return fail(tx.error());
  auto live = db.query_int64("SELECT COUNT(*) FROM work_projects WHERE deleted_at IS NULL");
  if (!live) return fail(live.error());
  // With 99 live projects the hundredth is still accepted; with 100 the call is refused.
  if (live->value_or(0) >= kProjectLimit) return fail(AppError::invalid("The project limit has been reached"));
  const std::string id = new_id();
  const std::string stamp = format_utc_iso(now.utc_ms);
  // The third parameter fills both timestamps, so a new project starts with them equal.
  if (auto r = db.execute("INSERT INTO work_projects (id, name, created_at, updated_at) VALUES (?1, ?2, ?3, ?3)", id,
                          *name, stamp);
      !r) {
    return fail(r.error());
  }
  auto made = get_project(db, id);
  if (!made) return made;
  if (auto c = tx->commit(); !c) return fail(c.error());
  return made;
}

Result<WorkProject> update_project(sql::Connection& db, const ClockReading& now, const std::string& id,
                                   int64_t version, const ProjectInput& input) {
  auto name = check_text(input.name, kProjectNameMax, true);
  if (!name) return fail(name.error());
  auto checkpoint = check_text(input.checkpoint, kCheckpointMax, false);
  if (!checkpoint) return fail(checkpoint.error());
  auto next_step = check_text(input.next_step, kNextStepMax, false);
  if (!next_step) return fail(next_step.error());
  auto tx = sql::Transaction::begin(db, "BEGIN IMMEDIATE");
  if (!tx) return fail(tx.error());
  // The version test and its increase are one statement: a caller holding version 3 leaves 4
  // stored, and a second write still naming 3 matches no row.
  auto changed = db.execute(
      "UPDATE work_projects SET name = ?2, checkpoint = ?3, next_step = ?4, updated_at = ?5, version = version + 1 "
      "WHERE id = ?1 AND version = ?6 AND deleted_at IS NULL",
      id, *name, *checkpoint, *next_step, format_utc_iso(now.utc_ms), version);
  if (!changed) return fail(changed.error());
  // An unknown id, a deleted project and an outdated version all end here with the same answer.
  if (*changed == 0) return fail(kStale);
  // Read inside the transaction, so the answer is the state that the commit stores.
  auto stored = get_project(db, id);
  if (!stored) return stored;
  if (auto c = tx->commit(); !c) return fail(c.error());
  return stored;
}

Status delete_project(sql::Connection& db, const std::string& id, int64_t version) {
  auto tx = sql::Transaction::begin(db, "BEGIN IMMEDIATE");
  if (!tx) return fail(tx.error());
  // The tasks keep their version and updated_at: only their project goes.
  if (auto r = db.execute("UPDATE work_tasks SET project_id = NULL WHERE project_id = ?1", id); !r) {
    return fail(r.error());
  }
  auto deleted =
      db.execute("DELETE FROM work_projects WHERE id = ?1 AND version = ?2 AND deleted_at IS NULL", id, version);
  if (!deleted) return fail(deleted.error());
  if (*deleted == 0) return fail(kStale);
  return tx->commit();
}

}  // namespace nilora
