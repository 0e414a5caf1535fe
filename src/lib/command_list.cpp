// The one list of command registrations: adding a feature is one line here.
#include "lib/commands.h"
#include "notes/commands.h"
#include "reminders/commands.h"
#include "scheduler/scheduler.h"
#include "storage/delete_all.h"
#include "storage/settings/commands.h"
#include "storage/storage_commands.h"

namespace nilora {

void register_all_commands(CommandTable& table) {
  register_storage_commands(table);
  register_settings_commands(table);
  register_data_commands(table);
  register_scheduler_commands(table);
  register_reminder_commands(table);
  register_note_commands(table);
}

}  // namespace nilora
