#pragma once
// The start-up purge: soft-deleted rows go for good, and history older than
// 90 days with them.

#include <string>

#include "clock/clock.h"
#include "lib/error.h"
#include "storage/sqlite.h"

namespace nilora {

struct PurgeLimits {
  std::string deleted_before;  // now + 1 ms, UTC instant text: every mark up to now
  std::string history_before;  // now - 90 days, UTC instant text
  std::string counters_before;  // local day of (local now - 90 days of minutes)
};

PurgeLimits purge_limits(const ClockReading& now);

// Runs the purge statements in their fixed order, each committing on its own;
// the first failure ends the purge and is answered.
Status purge_old_rows(sql::Connection& conn, const PurgeLimits& limits);

}  // namespace nilora
