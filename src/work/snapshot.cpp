#include "work/snapshot.h"

#include <algorithm>
#include <unordered_map>

#include "work/focus.h"
#include "work/tasks.h"

namespace nilora {
namespace {

constexpr uint32_t kProjectsShown = 100;
constexpr uint32_t kPrioritiesShown = 3;

// Fills open_tasks and done_tasks of each project with the counts the
// project column list defines.
Status fill_project_counts(sql::Connection& db, std::vector<WorkProject>& projects) {
  if (projects.empty()) return {};
  std::unordered_map<std::string, WorkProject*> by_id;
  for (auto& p : projects) by_id.emplace(p.id, &p);
  auto open_all = query_count(db, "SELECT COUNT(*) FROM work_tasks WHERE deleted_at IS NULL AND completed = 0");
  if (!open_all) return fail(open_all.error());
  auto done_all = query_count(db, "SELECT COUNT(*) FROM work_tasks WHERE deleted_at IS NULL AND completed = 1");
  if (!done_all) return fail(done_all.error());
  const bool count_done = *done_all <= *open_all;

  std::unordered_map<std::string, std::pair<uint32_t, uint32_t>> counts;  // total, counted side
  for (int pass = 0; pass < 2; ++pass) {
    auto st = db.prepare(pass == 0 ? "SELECT project_id, COUNT(*) FROM work_tasks WHERE deleted_at IS NULL AND "
                                     "project_id IS NOT NULL GROUP BY project_id"
                                   : "SELECT project_id, COUNT(*) FROM work_tasks WHERE deleted_at IS NULL AND "
                                     "completed = ?1 AND project_id IS NOT NULL GROUP BY project_id");
    if (!st) return fail(st.error());
    if (pass == 1) {
      if (auto b = st->bind(1, count_done); !b) return fail(b.error());
    }
    while (true) {
      auto row = st->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      auto id = st->get_text(0);
      if (!id) return fail(id.error());
      if (!by_id.contains(*id)) continue;
      auto n = count_column(*st, 1);
      if (!n) return fail(n.error());
      (pass == 0 ? counts[*id].first : counts[*id].second) = *n;
    }
  }
  for (const auto& [id, c] : counts) {
    WorkProject& p = *by_id.at(id);
    const uint32_t side = std::min(c.second, c.first);
    p.done_tasks = count_done ? side : c.first - side;
    p.open_tasks = count_done ? c.first - side : side;
  }
  return {};
}

}  // namespace

uint32_t page_offset(uint32_t requested, uint32_t total) {
  // With no rows there is no last page: total - 1 must not wrap round.
  const uint32_t last_page = total == 0 ? 0 : (total - 1) / kWorkPageSize * kWorkPageSize;
  return std::min(requested / kWorkPageSize * kWorkPageSize, last_page);
}

Result<WorkSnapshot> read_work_snapshot(sql::Connection& db, const std::optional<std::string>& project_id,
                                        bool completed, uint32_t offset) {
  WorkSnapshot s;
  // One project's tasks come through the project index and are sorted there:
  // left to itself the planner walks the ordered index over every open or
  // finished task to skip the sort, which costs far more than sorting one
  // project's rows.
  const std::string_view filter =
      project_id ? " FROM work_tasks INDEXED BY work_tasks_project WHERE deleted_at IS NULL AND completed = ?1 "
                   "AND project_id = ?2"
                 : " FROM work_tasks WHERE deleted_at IS NULL AND completed = ?1 AND ?2 IS NULL";
  auto total = query_count(db, "SELECT COUNT(*)" + std::string(filter), completed, project_id);
  if (!total) return fail(total.error());
  s.total = *total;
  s.offset = page_offset(offset, s.total);

  auto tasks = read_rows<WorkTask>(db,
                                   "SELECT " + std::string(kTaskColumns) + std::string(filter) +
                                       " ORDER BY priority DESC, updated_at DESC, id LIMIT ?3 OFFSET ?4",
                                   task_from_row, completed, project_id, kWorkPageSize, s.offset);
  if (!tasks) return fail(tasks.error());
  s.tasks = std::move(*tasks);

  auto priorities = read_rows<WorkTask>(db,
                                        "SELECT " + std::string(kTaskColumns) +
                                            " FROM work_tasks WHERE deleted_at IS NULL AND completed = 0 AND "
                                            "priority = 1 ORDER BY updated_at DESC, id LIMIT ?1",
                                        task_from_row, kPrioritiesShown);
  if (!priorities) return fail(priorities.error());
  s.priorities = std::move(*priorities);

  // Project counts without two correlated counts per project: the live
  // tasks per project come from the project index alone, and of those only
  // the smaller side, open or finished, is looked up row by row; the other
  // side is the difference.
  auto projects = read_rows<WorkProject>(db,
                                         "SELECT id, name, checkpoint, next_step, version, updated_at, 0, 0 FROM "
                                         "work_projects WHERE deleted_at IS NULL ORDER BY name COLLATE NOCASE, id "
                                         "LIMIT ?1",
                                         project_from_row, kProjectsShown);
  if (!projects) return fail(projects.error());
  s.projects = std::move(*projects);
  if (auto counted = fill_project_counts(db, s.projects); !counted) return fail(counted.error());

  auto focus = current_focus(db);
  if (!focus) return fail(focus.error());
  s.focus = std::move(*focus);
  if (s.focus && s.focus->task_id) {
    auto st = db.prepare("SELECT " + std::string(kTaskColumns) + " FROM work_tasks WHERE id = ?1 AND deleted_at IS NULL");
    if (!st) return fail(st.error());
    auto task = get_task(*st, *s.focus->task_id);
    if (task) {
      s.focus_task = std::move(*task);
    } else if (task.error().kind() != AppError::Kind::NotFound) {
      return fail(task.error());
    }
  }
  return s;
}

nlohmann::ordered_json work_snapshot_to_json(const WorkSnapshot& s) {
  nlohmann::ordered_json j;
  j["projects"] = project_list_to_json(s.projects);
  j["tasks"] = task_list_to_json(s.tasks);
  j["priorities"] = task_list_to_json(s.priorities);
  j["total"] = s.total;
  j["offset"] = s.offset;
  j["pageSize"] = kWorkPageSize;
  j["focus"] = s.focus ? focus_session_to_json(*s.focus) : nlohmann::ordered_json(nullptr);
  j["focusTask"] = s.focus_task ? task_to_json(*s.focus_task) : nlohmann::ordered_json(nullptr);
  return j;
}

}  // namespace nilora
