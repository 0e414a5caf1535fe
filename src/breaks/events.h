#pragma once
// The rows of `wellbeing_events`: one per kind per check-in shown, the user's
// answer on it, and the missed breaks made up later as recovery rows. Every
// routine runs on the caller's held connection.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/error.h"
#include "storage/settings/nudge_kind.h"
#include "storage/sqlite.h"

namespace nilora {

// The shown record of one kind of a check-in; all kinds of one check-in pass
// the same `now_ms`, so their rows share `shown_at`.
Status record_nudge_shown(sql::Connection& db, int64_t now_ms, NudgeKind kind);

// The rows of one check-in in one transaction: either all are written or none.
Status record_check_in(sql::Connection& db, int64_t now_ms, const std::vector<NudgeKind>& kinds);

// Answers the newest open check-in row of `kind` (recovery rows never);
// no open row is no error.
Status answer_newest_open(sql::Connection& db, int64_t now_ms, NudgeKind kind, std::string_view choice);

struct MissedBreak {
  std::string id;
  std::string kind;
  std::string shown_at;
};

// Rows answered "skip" or "dismissed" and not cleared; newest first.
Result<std::vector<MissedBreak>> list_missed(sql::Connection& db);
// Takes the named rows off the list, keeping their answers; one transaction.
Status clear_missed(sql::Connection& db, int64_t now_ms, const std::vector<std::string>& ids);
// Clears the named missed rows of `kind` and writes one recovery row; answers
// its id, or "No pending breaks to start" when no named row was pending.
Result<std::string> start_recovery_break(sql::Connection& db, int64_t now_ms, NudgeKind kind,
                                         const std::vector<std::string>& ids);
// "done", "skip" or "dismissed"; the first outcome stands.
Status finish_recovery_break(sql::Connection& db, int64_t now_ms, const std::string& id, std::string_view choice);
// Settles a pending "dismissed" row in place as "done" or "skip".
Status resolve_missed_nudge(sql::Connection& db, int64_t now_ms, const std::string& id, std::string_view choice);

}  // namespace nilora
