// The one place where subsystems plug their start-up and background steps in.
#include "core/wiring.h"
#include "scheduler/scheduler.h"
#include "storage/backup.h"
#include "storage/settings/store.h"

namespace nilora {

void install_startup_steps(StartupSteps& steps) {
  steps.backup_database = backup_database;
  steps.load_settings = [](sql::Connection& conn) -> Status {
    auto prefs = load_settings(conn);
    if (!prefs) return fail(prefs.error());
    return {};
  };
  install_scheduler_steps(steps);
}

}  // namespace nilora
