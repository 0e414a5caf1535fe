// The one list of command registrations: adding a feature is one line here.
#include "core/wiring.h"
#include "core/breaks_hooks.h"
#include "notes/commands.h"
#include "day/day.h"
#include "focus/commands.h"
#include "quiet/quiet.h"
#include "reminders/commands.h"
#include "scheduler/scheduler.h"
#include "scheduler/windows.h"
#include "storage/delete_all.h"
#include "storage/settings/commands.h"
#include "storage/storage_commands.h"
#include "work/commands.h"
#include "lib/part_lock.h"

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
  register_focus_commands(table, [&core](const std::function<Status(FocusParts)>& body) -> Status {
    return lock_part<SchedulerState>(core.scheduler.state)([&](SchedulerState& st) { return body({st, st}); });
  });
  register_quiet_commands(table, quiet_hooks(core));
  register_day_commands(table, [&core](const std::function<Status(DayParts)>& body) -> Status {
    return lock_part<SchedulerState>(core.scheduler.state)(
        [&](SchedulerState& st) { return body({st, st, st.after_call_due_at}); });
  });
}

QuietHooks quiet_hooks(CoreState& core) {
  QuietHooks hooks;
  hooks.lock = [&core](const std::function<Status(QuietParts)>& body) -> Status {
    return lock_part<SchedulerState>(core.scheduler.state)(
        [&](SchedulerState& st) { return body({st, st.pending_kinds, st.pending_since, st.welcome_until, st.wrapped_until}); });
  };
  hooks.stop_voice_clip = [&core] { silence_voice_clip(core); };
  return hooks;
}

}  // namespace nilora
