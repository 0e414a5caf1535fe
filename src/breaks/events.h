#pragma once
// The wellbeing_events rows the break check-ins write. The caller holds the
// connection lock.

#include <cstdint>

#include "lib/error.h"
#include "storage/settings/nudge_kind.h"
#include "storage/sqlite.h"

namespace nilora {

// One row for a check-in of `kind` shown at `now_ms`; the rows of one
// check-in share their shown_at.
Status record_nudge_shown(sql::Connection& db, int64_t now_ms, NudgeKind kind);

}  // namespace nilora
