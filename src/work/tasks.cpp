/*
 * Creates, edits and moves tasks between states, with each change made in one transaction that
 * spans its checks, its write and the commit. Lookups go through find_task, which passes over rows
 * marked deleted. A caller changing an existing task hands in the version it last saw; a mismatch
 * gives kStale, and a stored change raises the version by one.
 */
#include "work/tasks.h"

#include "work/business_day.h"
#include "work/projects.h"

namespace nilora {
namespace {

// IMMEDIATE takes SQLite's write lock at the start. The star count and version read afterwards
// therefore still hold when the row is written, as no other connection can write in between.
Result<sql::Transaction> begin(sql::Connection& db) { return sql::Transaction::begin(db, "BEGIN IMMEDIATE"); }

}  // namespace

// Works on a statement the caller prepared, which must select the columns task_from_row expects
// and have the id as its one parameter. The statement is not reset here, so a caller that wants to
// reuse it has to do that. No matching row becomes a not-found error, which callers can tell from
// a database failure.
Result<WorkTask> get_task(sql::Statement& st, const std::string& id) {
  if (sqlite3_bind_parameter_count(st.handle()) != 1) {
    return fail(AppError::db("a task lookup takes exactly one parameter"));
  }
  if (auto b = st.bind(1, id); !b) return fail(b.error());
  auto row = st.step();
  if (!row) return fail(row.error());
  if (!*row) return fail(AppError::not_found());
  return task_from_row(st);
}

Result<WorkTask> find_task(sql::Connection& db, const std::string& id) {
  auto st = db.prepare("SELECT " + std::string(kTaskColumns) + " FROM work_tasks WHERE id = ?1 AND deleted_at IS NULL");
  if (!st) return fail(st.error());
  return get_task(*st, id);
}

// Leaves except_id out of the count so that a task already starred does not block itself. With a
// limit of 3 and A, B and C starred, saving A counts 2 and passes, while starring D counts 3 and
// fails. Call it inside the transaction that writes the star.
Status check_important_limit(sql::Connection& db, const std::string& except_id) {
  auto n = db.query_int64(
      "SELECT COUNT(*) FROM work_tasks WHERE deleted_at IS NULL AND completed = 0 AND priority = 1 AND id <> ?1",
      except_id);
  if (!n) return fail(n.error());
  if (n->value_or(0) >= kImportantLimit) {
    return fail(AppError::invalid("Up to 3 tasks can be important. Unstar one first"));
  }
  return {};
}

Result<WorkTask> create_task(sql::Connection& db, const ClockReading& now, const TaskInput& input) {
  auto text = check_text(input.text, kTaskTextMax, true);
  if (!text) return fail(text.error());
  auto tx = begin(db);
  if (!tx) return fail(tx.error());
  if (auto s = require_project(db, input.project_id); !s) return fail(s.error());
  if (input.priority) {
    if (auto s = check_important_limit(db, ""); !s) return fail(s.error());
  }
  const std::string id = new_id();
  const std::string day = business_day(now);
  const std::optional<std::string> planned = input.today ? std::optional<std::string>(day) : std::nullopt;
  if (auto r = db.execute(
          "INSERT INTO work_tasks (id, text, project_id, priority, created_at, updated_at, created_day, planned_for) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7)",
          id, *text, input.project_id, input.priority, format_utc_iso(now.utc_ms), day, planned);
      !r) {
    return fail(r.error());
  }
  // Read back before the commit, so the result also carries what the table itself filled in, and a
  // failed read returns without committing.
  auto made = find_task(db, id);
  if (!made) return made;
  if (auto c = tx->commit(); !c) return fail(c.error());
  return made;
}

Result<WorkTask> update_task(sql::Connection& db, const ClockReading& now, const std::string& id, int64_t version,
                             const TaskInput& input) {
  auto text = check_text(input.text, kTaskTextMax, true);
  if (!text) return fail(text.error());
  auto tx = begin(db);
  if (!tx) return fail(tx.error());
  auto task = find_task(db, id);
  if (!task) return task;
  if (auto s = require_project(db, input.project_id); !s) return fail(s.error());
  // A finished task keeps no star, so editing it checks no limit.
  const bool star = input.priority && !task->completed;
  if (star) {
    if (auto s = check_important_limit(db, id); !s) return fail(s.error());
  }
  // The version condition sits in the UPDATE itself. find_task has already found the row in this
  // transaction, so 0 changed rows means another version: two saves that both hold version 4 end
  // with the first storing 5 and the second getting kStale.
  auto changed = db.execute(
      "UPDATE work_tasks SET text = ?2, project_id = ?3, priority = ?4, updated_at = ?5, version = version + 1 "
      "WHERE id = ?1 AND version = ?6 AND deleted_at IS NULL",
      id, *text, input.project_id, star, format_utc_iso(now.utc_ms), version);
  if (!changed) return fail(changed.error());
  if (*changed == 0) return fail(kStale);
  auto stored = find_task(db, id);
  if (!stored) return stored;
  if (auto c = tx->commit(); !c) return fail(c.error());
  return stored;
}

// Loads the task, lets the action alter the copy, then writes the changeable columns in one UPDATE
// at the end. Delete is the exception and commits on its own. An action that alters nothing, such
// as Unplan on an unplanned task, still raises the version.
Result<WorkTask> apply_task_action(sql::Connection& db, const ClockReading& now, const std::string& id,
                                   int64_t version, TaskAction action) {
  auto tx = begin(db);
  if (!tx) return fail(tx.error());
  auto loaded = find_task(db, id);
  if (!loaded) return loaded;
  if (loaded->version != version) return fail(kStale);
  WorkTask task = *loaded;

  switch (action) {
    case TaskAction::Complete:
      // A task that was already done keeps the day it was finished.
      if (!task.completed) task.completed_on = business_day(now);
      task.completed = true;
      task.priority = false;
      break;
    // The star is not given back, so no limit check is needed here.
    case TaskAction::Reopen:
      if (auto s = require_project(db, task.project_id); !s) return fail(s.error());
      task.completed_on.reset();
      task.completed = false;
      break;
    // The row is removed for good rather than marked with deleted_at; the caller gets the copy
    // loaded before.
    case TaskAction::Delete: {
      if (auto r = db.execute("DELETE FROM work_tasks WHERE id = ?1", id); !r) return fail(r.error());
      if (auto c = tx->commit(); !c) return fail(c.error());
      return task;
    }
    case TaskAction::Prioritize:
      if (task.completed) return fail(AppError::invalid("Reopen this task before prioritizing it"));
      if (auto s = require_project(db, task.project_id); !s) return fail(s.error());
      if (auto s = check_important_limit(db, id); !s) return fail(s.error());
      task.priority = true;
      break;
    case TaskAction::Deprioritize: task.priority = false; break;
    case TaskAction::Today:
    case TaskAction::Tomorrow: {
      if (task.completed) return fail(AppError::invalid("Reopen this task before planning it"));
      // Counted from the business day, not the calendar date: at 01:30 on the 10th, before the
      // 04:00 start, Today means the 9th and Tomorrow the 10th.
      const LocalDateTime today = business_day_time(now.local);
      task.planned_for =
          format_local_day(action == TaskAction::Today ? today : next_business_day(today));
      break;
    }
    case TaskAction::Unplan: task.planned_for.reset(); break;
  }

  // The version was checked above inside this transaction, so the write needs
  // no version condition of its own.
  if (auto r = db.execute(
          "UPDATE work_tasks SET completed = ?2, priority = ?3, project_id = ?4, updated_at = ?5, "
          "version = version + 1, planned_for = ?6, completed_on = ?7 WHERE id = ?1",
          id, task.completed, task.priority, task.project_id, format_utc_iso(now.utc_ms), task.planned_for,
          task.completed_on);
      !r) {
    return fail(r.error());
  }
  if (auto c = tx->commit(); !c) return fail(c.error());
  // Matches the increment made in SQL, so the caller can use this version for its next action.
  task.version += 1;
  return task;
}

}  // namespace nilora
