#pragma once
// The two daily jobs a pass may start, each on a short-lived thread of its
// own so that neither file copying nor the network ever delays the scheduler:
// the database backup and the update check, with the announcement of a newer
// version.

#include <string>

#include "scheduler/core_state.h"

namespace nilora {

inline constexpr int64_t kBackupRetryMs = 300'000;
inline constexpr int64_t kUpdateFirstDelayMs = 15'000;
inline constexpr int64_t kUpdateRetryMs = 1'800'000;

// Runs after the pass has released its locks and sent its events.
void run_daily_jobs(CoreState& app, const std::string& today);

// Job bodies (they run on their own threads; tests call them directly).
void daily_backup_job(CoreState& app, const std::string& day);
void run_update_check(CoreState& app, const std::string& day);

}  // namespace nilora
