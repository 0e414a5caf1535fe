/*
 * Converts between database rows, work records and page JSON, and holds the shared rules for
 * counts and texts. A row reader pulls its columns through one ColumnReader, which remembers the
 * first failure, and finish() then gives either the record or that error. The column numbers must
 * match the order of the column lists in the header. The JSON writers build ordered objects, so
 * the order of the assignments is the order of the keys.
 */
#include "work/records.h"

#include <cmath>
#include <limits>

#include "lib/text.h"

namespace nilora {

Result<uint32_t> count_column(const sql::Statement& row, int col) {
  auto v = row.get_int64(col);
  if (!v) return fail(v.error());
  // Tested before the narrowing cast, since -1 would otherwise become 4294967295.
  if (*v < 0 || *v > std::numeric_limits<uint32_t>::max()) {
    return fail(AppError::db("value " + std::to_string(*v) + " at index " + std::to_string(col) +
                             " is out of range for an unsigned 32-bit count"));
  }
  return static_cast<uint32_t>(*v);
}

uint32_t round_to_count(double value) {
  // Written as a negated comparison so that NaN, for which every comparison is false, also gives
  // 0.
  if (!(value > 0)) return 0;
  const double r = std::round(value);
  // Converting a double beyond the target's range is undefined in C++, so large values stop here.
  // Below that, 2.5 becomes 3 and 0.4 becomes 0.
  if (r >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(r);
}

std::string ColumnReader::text(int col) {
  // Skipping the read after a failure protects the first error, which keep() would otherwise
  // overwrite with a later one.
  if (failure_) return {};
  return keep(row_.get_text(col));
}

std::optional<std::string> ColumnReader::opt_text(int col) {
  // NULL is tested first because here it is a valid answer, not a failed read. None also comes
  // back after a failure, which finish() then reports.
  if (failure_ || row_.is_null(col)) return std::nullopt;
  return keep(row_.get_text(col));
}

int64_t ColumnReader::integer(int col) {
  if (failure_) return 0;
  return keep(row_.get_int64(col));
}

// After a failure integer() gives 0, so this reads false until finish() reports the error.
bool ColumnReader::flag(int col) { return integer(col) != 0; }

uint32_t ColumnReader::count(int col) {
  if (failure_) return 0;
  return keep(count_column(row_, col));
}

Result<WorkProject> project_from_row(const sql::Statement& row) {
  ColumnReader c(row);
  WorkProject p;
  p.id = c.text(0);
  p.name = c.text(1);
  p.checkpoint = c.text(2);
  p.next_step = c.text(3);
  // Version is column 4 and updated_at column 5; the two are read in swapped order, so the numbers
  // matter here, not the sequence of lines.
  p.updated_at = c.text(5);
  p.version = c.integer(4);
  p.open_tasks = c.count(6);
  p.done_tasks = c.count(7);
  return c.finish(std::move(p));
}

Result<WorkTask> task_from_row(const sql::Statement& row) {
  ColumnReader c(row);
  // Braced initializers run from left to right, so the columns are read in order and the lowest
  // failing one is reported.
  WorkTask t{.id = c.text(0),
             .text = c.text(1),
             .project_id = c.opt_text(2),
             .completed = c.flag(3),
             .priority = c.flag(4),
             .version = c.integer(5),
             .planned_for = c.opt_text(6),
             .created_day = c.text(7),
             .completed_on = c.opt_text(8)};
  return c.finish(std::move(t));
}

Result<DailyPlan> plan_from_row(const sql::Statement& row) {
  ColumnReader c(row);
  DailyPlan p{.day = c.text(0),
              .goal = c.text(1),
              .reflection = c.text(2),
              .next_step = c.text(3),
              .reviewed = c.flag(4),
              .version = c.integer(5)};
  return c.finish(std::move(p));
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
// Keeps the key in the object with a null value when there is no text.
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
  // Starting from an explicit array makes an empty list come out as [] instead of null.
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

// Limits apply to the trimmed text, so a name of 100 characters with spaces around it still fits a
// maximum of 100. Blank text that is not required passes and comes back empty.
Result<std::string> check_text(std::string_view text, size_t max, bool required) {
  const std::string_view trimmed = trim_unicode_whitespace(text);
  if (required && trimmed.empty()) return fail(AppError::invalid("Enter some text first"));
  if (utf8_length(trimmed) > max) return fail(AppError::invalid("That text is too long"));
  // Copied into a string because the trimmed view points into the caller's text.
  return std::string(trimmed);
}

}  // namespace nilora
