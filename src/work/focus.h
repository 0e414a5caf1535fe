#pragma once
// The running focus session as the work pages and the scheduler read it.
// The caller holds the connection lock.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/error.h"
#include "storage/sqlite.h"

namespace nilora {

// The record of a focus session as the pages see it. The work snapshot reads
// it here; the focus feature, which sits above work, runs the sessions.
struct FocusSession {
  std::string id;
  std::string started_at;  // UTC instant text
  uint32_t planned_minutes = 0;
  std::optional<std::string> task_id;
  bool operator==(const FocusSession&) const = default;
};

// The newest open session, or none.
Result<std::optional<FocusSession>> current_focus(sql::Connection& db);

// {id, startedAt, plannedMinutes, taskId}.
nlohmann::ordered_json focus_session_to_json(const FocusSession& s);

}  // namespace nilora
