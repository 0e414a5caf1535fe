// The one list of command registrations: adding a feature is one line here.
#include "core/wiring.h"
#include "notes/commands.h"
#include "reminders/commands.h"
#include "scheduler/scheduler.h"
#include "storage/delete_all.h"
#include "storage/settings/commands.h"
#include "storage/storage_commands.h"
#include "update/commands.h"
#include "work/commands.h"

namespace nilora {

void register_all_commands(CommandTable& table, CoreState& core) {
  register_storage_commands(table);
  register_settings_commands(table);
  register_data_commands(table);
  register_scheduler_commands(table, core);
  register_reminder_commands(table);
  register_work_commands(table);
  register_note_commands(table);
  register_update_commands(table, {lock_part<UpdateMemory>(core.scheduler.update_state), [&core] { return update_feed_of(core); }});
}

}  // namespace nilora
