// Commands the pages already send whose native feature is not built yet. This
// list only shrinks: commands.test.ts fails on any other page command the native
// side lacks, and on a listed one the native side registers, so a feature that
// lands takes its commands off here in the same change.
import type { CommandName } from "./records";

export const pendingCommands: readonly CommandName[] = [
  // Health breaks, focus, quiet mode and the day
  "nudges_get",
  "nudge_set",
  "nudge_timer_set",
  "nudges_status",
  "nudges_reset",
  "nudge_preview",
  "nudge_answer",
  "nudges_missed",
  "nudges_clear_missed",
  "nudge_resolve_missed",
  "nudge_start_missed",
  "nudge_finish_missed",
  "nudge_less_often",
  "focus_start",
  "focus_stop",
  "dnd_set",
  "nudges_pause",
  "quiet_get",
  "day_end_answer",
  "work_focus_start",

  // Pet window and profile
  "profile_get",
  "profile_set",
  "pet_fit",
  "pet_walk",
  "pet_settle",
  "pet_motion",
  "pet_bounds",
  "pet_motion_stop",
  "pet_cursor",
  "pet_show",
  "pet_hide",

  // Desktop shell
  "work_open",
  "workspace_open",
  "shortcuts_unavailable",
  "settings_open",
];
