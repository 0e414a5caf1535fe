#pragma once
// The running focus session as the work pages and the scheduler read it.
// The caller holds the connection lock.

#include <optional>

#include <nlohmann/json.hpp>

#include "lib/error.h"
#include "lib/state.h"
#include "storage/sqlite.h"

namespace nilora {

// The newest open session, or none.
Result<std::optional<FocusSession>> current_focus(sql::Connection& db);

// {id, startedAt, plannedMinutes, taskId}.
nlohmann::ordered_json focus_session_to_json(const FocusSession& s);

}  // namespace nilora
