#pragma once
// Work tasks. At most 3 open tasks are important; a completed task is never
// important; every change but a delete moves the version on, and an edit or
// action that names an old version is refused.
//
// Every operation takes the connection its caller has locked and, where it
// writes, the one clock reading of the call; none locks or sends an event.

#include <optional>
#include <string>

#include "clock/clock.h"
#include "lib/error.h"
#include "storage/sqlite.h"
#include "work/records.h"

namespace nilora {

inline constexpr int64_t kImportantLimit = 3;

struct TaskInput {
  std::string text;
  std::optional<std::string> project_id;
  bool priority = false;
  bool today = false;  // creation only: plan the task for the current business day
};

// In the order the pages' action words are listed.
enum class TaskAction { Complete, Reopen, Delete, Prioritize, Deprioritize, Today, Tomorrow, Unplan };

// The live task, or "not found".
Result<WorkTask> find_task(sql::Connection& db, const std::string& id);
// Binds `id` as the statement's one parameter and reads one row; no row is
// "not found".
Result<WorkTask> get_task(sql::Statement& st, const std::string& id);
// Refuses a fourth open important task; `except_id` excludes the task being
// edited ("" excludes nothing).
Status check_important_limit(sql::Connection& db, const std::string& except_id);

Result<WorkTask> create_task(sql::Connection& db, const ClockReading& now, const TaskInput& input);
Result<WorkTask> update_task(sql::Connection& db, const ClockReading& now, const std::string& id, int64_t version,
                             const TaskInput& input);
// Answers the task as stored afterwards; for Delete, as it was before.
Result<WorkTask> apply_task_action(sql::Connection& db, const ClockReading& now, const std::string& id,
                                   int64_t version, TaskAction action);

}  // namespace nilora
