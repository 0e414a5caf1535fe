// The one list of command registrations: adding a feature is one line here.
#include "core/feature_parts.h"
#include "core/wiring.h"
#include "desktop/shortcuts.h"
#include "desktop/workspace.h"
#include "notes/commands.h"
#include "pet/commands.h"
#include "reminders/commands.h"
#include "scheduler/scheduler.h"
#include "storage/delete_all.h"
#include "storage/settings/commands.h"
#include "storage/storage_commands.h"
#include "voice/voice.h"
#include "work/commands.h"

namespace nilora {

// The hooks built here keep references to core, and the handlers in the table hold on to those
// hooks, so core must outlive the table.
void register_all_commands(CommandTable& table, CoreState& core) {
  register_storage_commands(table);
  register_settings_commands(table);
  register_data_commands(table);
  register_scheduler_commands(table, core);
  register_reminder_commands(table);
  register_breaks_commands(table, breaks_hooks(core));
  register_work_commands(table, core.project_note_drafts);
  register_note_commands(table, core.note_drafts);
  register_focus_commands(table, focus_lock(core));
  register_quiet_commands(table, quiet_hooks(core));
  // The day commands get a lock function instead of core, so their handler reaches only the parts
  // of the scheduler's state that DayParts names.
  register_day_commands(table, day_lock(core));
  register_voice_commands(table, core.voice, voice_gate(core));
  register_profile_commands(table);
  // These services carry pointers to the placement, motion and walks inside core, not to separate
  // objects.
  register_pet_commands(table, pet_services(core));
  register_update_commands(table, update_wiring(core));
  register_workspace_commands(table);
  register_shortcut_commands(table);
}

}  // namespace nilora
