#pragma once
#include "lib/commands.h"

namespace nilora {

// reminder_create, reminders_create_batch, reminder_update, reminder_complete,
// reminder_undo_complete, reminder_snooze, reminder_dismiss, reminder_delete,
// reminders_delete_batch, reminders_clear_list, reminders_today, reminders_active.
void register_reminder_commands(CommandTable& table);

}  // namespace nilora
