#pragma once
#include "lib/commands.h"
#include "work/drafts.h"

namespace nilora {

// work_project_create, work_project_update, work_project_delete,
// work_task_create, work_task_update, work_task_action, work_snapshot,
// daily_save, daily_snapshot, day_summary, report, counter_bump,
// work_project_draft. `drafts` outlives the table.
void register_work_commands(CommandTable& table, ProjectNoteDrafts& drafts);

}  // namespace nilora
