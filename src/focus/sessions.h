#pragma once
// Starting, closing and tracking focus sessions. The table's rows and the
// scheduler's FocusState change together: the caller holds the connection
// lock and, for what touches the state, the scheduler lock after it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "breaks/state.h"
#include "focus/state.h"
#include "lib/error.h"
#include "storage/settings/scheduler_prefs.h"
#include "storage/sqlite.h"
#include "work/focus.h"

namespace nilora {

// Validates and writes a new open session in one transaction. A start
// without a task closes the open session "stopped"; a start on a task
// refuses while one is open.
Result<FocusSession> start_focus(sql::Connection& db, int64_t now_ms, uint32_t minutes,
                                 const std::optional<std::string>& task_id);

// Closes one open session: "finished" at its planned end (or now, when that
// is earlier or unreadable), or "stopped" at now. A closed or missing row is
// left alone.
Status end_focus(sql::Connection& db, int64_t now_ms, const std::string& session_id, bool finished);

// start_focus, then the new session is the tracked one: an undelivered result
// and waiting check-ins are dropped.
Result<FocusSession> track_new_focus(FocusState& focus, BreaksState& breaks, sql::Connection& db, int64_t now_ms,
                                     uint32_t minutes, const std::optional<std::string>& task_id);

// Once per run: tracks the open session again, or closes it "finished"
// without a message when its end has passed while the program was not
// running. Does nothing once loaded.
Status restore_focus(FocusState& focus, sql::Connection& db, int64_t now_ms);

// Stops the tracked session. The tracked record goes only once its row is
// closed, so a failed write leaves the session running rather than an open
// row nobody tracks.
Status stop_focus(FocusState& focus, sql::Connection& db, int64_t now_ms);

// Closes the tracked session once its end has passed and keeps its result
// for delivery; the record changes only after the row is closed.
Status expire_focus(FocusState& focus, sql::Connection& db, int64_t now_ms);

// The kinds a finished session offers: the enabled move and water, in kind order.
std::vector<NudgeKind> focus_done_kinds(const std::vector<NudgeSetting>& settings);

}  // namespace nilora
