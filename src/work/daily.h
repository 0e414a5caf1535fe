#pragma once
// The daily plan: one row per business day (from 04:00), saved only for the
// current business day and under its version, and the day-scoped task lists
// of the Today and End of day pages. The caller holds the connection lock.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "lib/error.h"
#include "storage/sqlite.h"
#include "work/records.h"

namespace nilora {

inline constexpr size_t kGoalMax = 300;
inline constexpr size_t kReflectionMax = 2000;
inline constexpr size_t kPlanNextStepMax = 500;

// The page sends back a DailyPlan it received: the same six values.
using PlanInput = DailyPlan;

// Task conditions of the day lists, with ?1 = the business day.
inline constexpr std::string_view kTodayTasks = "deleted_at IS NULL AND planned_for = ?1";
inline constexpr std::string_view kPendingTasks =
    "deleted_at IS NULL AND completed = 0 AND ((planned_for IS NOT NULL AND planned_for < ?1) OR (planned_for IS "
    "NULL AND created_day < ?1))";
inline constexpr std::string_view kDoneTodayTasks = "deleted_at IS NULL AND planned_for = ?1 AND completed = 1";

// The stored plan of `day`, or the empty plan of that day (version 0).
Result<DailyPlan> load_daily_plan(sql::Connection& db, const std::string& day);

Result<DailyPlan> save_daily_plan(sql::Connection& db, const ClockReading& now, const PlanInput& input);

// `whole_table` reads the table in order instead of through an index: for
// the pending list, which holds most open tasks, one pass over the table is
// cheaper than a lookup per open task.
Result<uint32_t> count_tasks_where(sql::Connection& db, std::string_view condition, const std::string& day,
                                   bool whole_table = false);
Result<std::vector<WorkTask>> query_task_page(sql::Connection& db, std::string_view condition, const std::string& day,
                                              uint32_t offset, bool whole_table = false);

struct DailySnapshot {
  DailyPlan plan;
  std::optional<DailyPlan> previous;
  std::vector<WorkTask> today;
  std::vector<WorkTask> pending;
  uint32_t today_total = 0;
  uint32_t pending_total = 0;
  uint32_t done = 0;
  uint32_t today_offset = 0;
  uint32_t pending_offset = 0;
  std::vector<DailyPlan> history;
};

Result<DailySnapshot> read_daily_snapshot(sql::Connection& db, const ClockReading& now, uint32_t today_offset,
                                          uint32_t pending_offset);
nlohmann::ordered_json daily_snapshot_to_json(const DailySnapshot& s);

}  // namespace nilora
