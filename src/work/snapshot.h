#pragma once
// The one read behind the All tasks and Projects pages: a page of tasks for a
// filter, the starred tasks, every project with its counts and the running
// focus session with its task, all read under one connection lock (held by
// the caller), so they describe the same moment.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/error.h"
#include "storage/app_state.h"
#include "work/focus.h"
#include "storage/sqlite.h"
#include "work/records.h"

namespace nilora {

inline constexpr uint32_t kWorkPageSize = 50;

// The requested offset rounded down to a page start, but no later than the
// start of the last page (0 when there is nothing to show).
uint32_t page_offset(uint32_t requested, uint32_t total);

struct WorkSnapshot {
  std::vector<WorkProject> projects;
  std::vector<WorkTask> tasks;
  std::vector<WorkTask> priorities;
  uint32_t total = 0;
  uint32_t offset = 0;
  std::optional<FocusSession> focus;
  std::optional<WorkTask> focus_task;
};

Result<WorkSnapshot> read_work_snapshot(sql::Connection& db, const std::optional<std::string>& project_id,
                                        bool completed, uint32_t offset);
nlohmann::ordered_json work_snapshot_to_json(const WorkSnapshot& s);

}  // namespace nilora
