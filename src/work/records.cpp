#include "work/records.h"

#include <cmath>
#include <limits>

#include "lib/text.h"

namespace nilora {
namespace {

Result<std::optional<std::string>> nullable_text(const sql::Statement& row, int col) {
  if (row.is_null(col)) return std::optional<std::string>{};
  auto v = row.get_text(col);
  if (!v) return fail(v.error());
  return std::optional<std::string>{std::move(*v)};
}

// 0 and 1 are what the columns' checks allow; any other integer reads as true.
Result<bool> flag(const sql::Statement& row, int col) {
  auto v = row.get_int64(col);
  if (!v) return fail(v.error());
  return *v != 0;
}

}  // namespace

Result<uint32_t> count_column(const sql::Statement& row, int col) {
  auto v = row.get_int64(col);
  if (!v) return fail(v.error());
  if (*v < 0 || *v > std::numeric_limits<uint32_t>::max()) {
    return fail(AppError::db("value " + std::to_string(*v) + " at index " + std::to_string(col) +
                             " is out of range for an unsigned 32-bit count"));
  }
  return static_cast<uint32_t>(*v);
}

uint32_t round_to_count(double value) {
  if (!(value > 0)) return 0;
  const double r = std::round(value);
  if (r >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(r);
}

Result<WorkProject> project_from_row(const sql::Statement& row) {
  WorkProject p;
  for (auto [col, out] : {std::pair<int, std::string*>{0, &p.id}, {1, &p.name}, {2, &p.checkpoint},
                          {3, &p.next_step}, {5, &p.updated_at}}) {
    auto v = row.get_text(col);
    if (!v) return fail(v.error());
    *out = std::move(*v);
  }
  auto version = row.get_int64(4);
  if (!version) return fail(version.error());
  p.version = *version;
  auto open = count_column(row, 6);
  if (!open) return fail(open.error());
  auto done = count_column(row, 7);
  if (!done) return fail(done.error());
  p.open_tasks = *open;
  p.done_tasks = *done;
  return p;
}

Result<WorkTask> task_from_row(const sql::Statement& row) {
  WorkTask t;
  auto id = row.get_text(0);
  if (!id) return fail(id.error());
  auto text = row.get_text(1);
  if (!text) return fail(text.error());
  auto project = nullable_text(row, 2);
  if (!project) return fail(project.error());
  auto completed = flag(row, 3);
  if (!completed) return fail(completed.error());
  auto priority = flag(row, 4);
  if (!priority) return fail(priority.error());
  auto version = row.get_int64(5);
  if (!version) return fail(version.error());
  auto planned = nullable_text(row, 6);
  if (!planned) return fail(planned.error());
  auto created = row.get_text(7);
  if (!created) return fail(created.error());
  auto completed_on = nullable_text(row, 8);
  if (!completed_on) return fail(completed_on.error());
  t.id = std::move(*id);
  t.text = std::move(*text);
  t.project_id = std::move(*project);
  t.completed = *completed;
  t.priority = *priority;
  t.version = *version;
  t.planned_for = std::move(*planned);
  t.created_day = std::move(*created);
  t.completed_on = std::move(*completed_on);
  return t;
}

Result<DailyPlan> plan_from_row(const sql::Statement& row) {
  DailyPlan p;
  for (auto [col, out] : {std::pair<int, std::string*>{0, &p.day}, {1, &p.goal}, {2, &p.reflection}, {3, &p.next_step}}) {
    auto v = row.get_text(col);
    if (!v) return fail(v.error());
    *out = std::move(*v);
  }
  auto reviewed = flag(row, 4);
  if (!reviewed) return fail(reviewed.error());
  auto version = row.get_int64(5);
  if (!version) return fail(version.error());
  p.reviewed = *reviewed;
  p.version = *version;
  return p;
}

nlohmann::ordered_json project_to_json(const WorkProject& p) {
  nlohmann::ordered_json j;
  j["id"] = p.id;
  j["name"] = p.name;
  j["checkpoint"] = p.checkpoint;
  j["nextStep"] = p.next_step;
  j["version"] = p.version;
  j["updatedAt"] = p.updated_at;
  j["openTasks"] = p.open_tasks;
  j["doneTasks"] = p.done_tasks;
  return j;
}

namespace {
nlohmann::ordered_json text_or_null(const std::optional<std::string>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}
}  // namespace

nlohmann::ordered_json task_to_json(const WorkTask& t) {
  nlohmann::ordered_json j;
  j["id"] = t.id;
  j["text"] = t.text;
  j["projectId"] = text_or_null(t.project_id);
  j["completed"] = t.completed;
  j["priority"] = t.priority;
  j["version"] = t.version;
  j["plannedFor"] = text_or_null(t.planned_for);
  j["createdDay"] = t.created_day;
  j["completedOn"] = text_or_null(t.completed_on);
  return j;
}

nlohmann::ordered_json plan_to_json(const DailyPlan& p) {
  nlohmann::ordered_json j;
  j["day"] = p.day;
  j["goal"] = p.goal;
  j["reflection"] = p.reflection;
  j["nextStep"] = p.next_step;
  j["reviewed"] = p.reviewed;
  j["version"] = p.version;
  return j;
}

nlohmann::ordered_json task_list_to_json(const std::vector<WorkTask>& tasks) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& t : tasks) list.push_back(task_to_json(t));
  return list;
}

nlohmann::ordered_json project_list_to_json(const std::vector<WorkProject>& projects) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& p : projects) list.push_back(project_to_json(p));
  return list;
}

nlohmann::ordered_json plan_list_to_json(const std::vector<DailyPlan>& plans) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& p : plans) list.push_back(plan_to_json(p));
  return list;
}

Result<std::string> check_text(std::string_view text, size_t max, bool required) {
  const std::string_view trimmed = trim_unicode_whitespace(text);
  if (required && trimmed.empty()) return fail(AppError::invalid("Enter some text first"));
  if (utf8_length(trimmed) > max) return fail(AppError::invalid("That text is too long"));
  return std::string(trimmed);
}

}  // namespace nilora
