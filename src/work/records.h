#pragma once
// The records of the work list and the daily plan, their fixed column lists,
// their row readers and their JSON forms (keys in the order the pages expect),
// and the one text rule every work command applies.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/error.h"
#include "storage/sqlite.h"

namespace nilora {

// A project with its live task counts, which are computed on every read.
struct WorkProject {
  std::string id;
  std::string name;
  std::string checkpoint;
  std::string next_step;
  int64_t version = 1;
  std::string updated_at;
  uint32_t open_tasks = 0;
  uint32_t done_tasks = 0;
  bool operator==(const WorkProject&) const = default;
};

struct WorkTask {
  std::string id;
  std::string text;
  std::optional<std::string> project_id;
  bool completed = false;
  bool priority = false;
  int64_t version = 1;
  std::optional<std::string> planned_for;  // business day "YYYY-MM-DD"
  std::string created_day;                 // business day "YYYY-MM-DD"
  std::optional<std::string> completed_on;  // business day "YYYY-MM-DD"
  bool operator==(const WorkTask&) const = default;
};

// The plan of one business day; version 0 means no row is stored for it yet.
struct DailyPlan {
  std::string day;
  std::string goal;
  std::string reflection;
  std::string next_step;
  bool reviewed = false;
  int64_t version = 0;
  bool operator==(const DailyPlan&) const = default;
};

// Every query that reads projects selects exactly these eight values.
inline constexpr std::string_view kProjectColumns =
    "id, name, checkpoint, next_step, version, updated_at, "
    "(SELECT COUNT(*) FROM work_tasks t WHERE t.project_id = work_projects.id AND t.deleted_at IS NULL AND "
    "t.completed = 0), "
    "(SELECT COUNT(*) FROM work_tasks t WHERE t.project_id = work_projects.id AND t.deleted_at IS NULL AND "
    "t.completed = 1)";
inline constexpr std::string_view kTaskColumns =
    "id, text, project_id, completed, priority, version, planned_for, created_day, completed_on";
inline constexpr std::string_view kPlanColumns = "day, goal, reflection, next_step, reviewed, version";

// Reads the columns of one row strictly. The first failure is kept and later
// reads answer empty values, so a row reader reads every column and then
// hands its record to finish() once.
class ColumnReader {
 public:
  explicit ColumnReader(const sql::Statement& row) : row_(row) {}

  std::string text(int col);
  std::optional<std::string> opt_text(int col);  // NULL reads as none
  int64_t integer(int col);
  bool flag(int col);       // 0 and 1 are what the columns' checks allow; any other integer reads as true
  uint32_t count(int col);  // as count_column reads it

  template <class T>
  Result<T> finish(T record) {
    if (failure_) return fail(std::move(*failure_));
    return record;
  }

 private:
  template <class T>
  T keep(Result<T> value) {
    if (value) return std::move(*value);
    failure_ = std::move(value.error());
    return T{};
  }

  const sql::Statement& row_;
  std::optional<AppError> failure_;
};

// Row readers: a column of another type, or a count outside 0 to 4294967295,
// is a database error.
Result<WorkProject> project_from_row(const sql::Statement& row);
Result<WorkTask> task_from_row(const sql::Statement& row);
Result<DailyPlan> plan_from_row(const sql::Statement& row);

nlohmann::ordered_json project_to_json(const WorkProject& p);
nlohmann::ordered_json task_to_json(const WorkTask& t);
nlohmann::ordered_json plan_to_json(const DailyPlan& p);
nlohmann::ordered_json task_list_to_json(const std::vector<WorkTask>& tasks);
nlohmann::ordered_json project_list_to_json(const std::vector<WorkProject>& projects);
nlohmann::ordered_json plan_list_to_json(const std::vector<DailyPlan>& plans);

// Maxima of the work texts, in characters after trimming.
inline constexpr size_t kTaskTextMax = 500;
inline constexpr size_t kProjectNameMax = 100;
inline constexpr size_t kCheckpointMax = 2000;
inline constexpr size_t kNextStepMax = 500;

// A write that names a version of a project or task no longer stored.
inline const AppError kStale = AppError::invalid("This item changed. Refresh and try again");

// The trimmed text, or "Enter some text first" (required and blank) or
// "That text is too long" (more than `max` characters once trimmed).
Result<std::string> check_text(std::string_view text, size_t max, bool required);

// Reads a COUNT-like column as an unsigned 32-bit number.
Result<uint32_t> count_column(const sql::Statement& row, int col);

// Runs a one-value COUNT query and reads it as an unsigned 32-bit number.
template <class... A>
Result<uint32_t> query_count(sql::Connection& db, std::string_view sql, const A&... values) {
  auto st = db.prepare(sql);
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(values...); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(AppError::db("a count query answered no row"));
  return count_column(*st, 0);
}

// Runs a one-row query of counts and reads its columns, in order, into `out`
// as count_column does; a query that answers no row leaves them as they are.
template <class... A>
Status query_counts(sql::Connection& db, std::string_view sql, std::initializer_list<uint32_t*> out,
                    const A&... values) {
  auto st = db.prepare(sql);
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(values...); !b) return fail(b.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return {};
  int col = 0;
  for (uint32_t* target : out) {
    auto v = count_column(*st, col++);
    if (!v) return fail(v.error());
    *target = *v;
  }
  return {};
}

// Runs a query and reads every row it answers with `from_row`.
template <class T, class... A>
Result<std::vector<T>> read_rows(sql::Connection& db, const std::string& sql,
                                 Result<T> (*from_row)(const sql::Statement&), const A&... values) {
  auto st = db.prepare(sql);
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(values...); !b) return fail(b.error());
  std::vector<T> out;
  while (true) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto item = from_row(*st);
    if (!item) return fail(item.error());
    out.push_back(std::move(*item));
  }
  return out;
}

// Rounds half away from zero and clamps to 0 ... 4294967295 (a NaN reads as 0).
uint32_t round_to_count(double value);

}  // namespace nilora
