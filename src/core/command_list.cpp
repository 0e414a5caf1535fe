// The one list of command registrations: adding a feature is one line here.
#include "core/feature_parts.h"
#include "core/wiring.h"
#include "notes/commands.h"
#include "pet/commands.h"
#include "reminders/commands.h"
#include "scheduler/scheduler.h"
#include "storage/delete_all.h"
#include "storage/settings/commands.h"
#include "storage/storage_commands.h"
#include "work/commands.h"

namespace nilora {

void register_all_commands(CommandTable& table, CoreState& core) {
  register_storage_commands(table);
  register_settings_commands(table);
  register_data_commands(table);
  register_scheduler_commands(table, core);
  register_reminder_commands(table);
  register_breaks_commands(table, breaks_hooks(core));
  register_work_commands(table);
  register_note_commands(table);
  register_focus_commands(table, focus_lock(core));
  register_quiet_commands(table, quiet_hooks(core));
  register_day_commands(table, day_lock(core));
  register_pet_commands(table, pet_services(core));
}

}  // namespace nilora
