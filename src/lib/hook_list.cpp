// The one place where subsystems plug their start-up and background steps in.
#include "lib/commands.h"
#include "scheduler/scheduler.h"
#include "storage/backup.h"
#include "storage/settings/commands.h"

namespace nilora {

void install_hooks(Hooks& hooks) {
  install_backup_hooks(hooks);
  install_settings_hooks(hooks);
  install_scheduler_hooks(hooks);
}

}  // namespace nilora
