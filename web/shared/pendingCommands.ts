// Commands the pages already send whose native feature is not built yet. This
// list only shrinks: commands.test.ts fails on any other page command the native
// side lacks, and on a listed one the native side registers, so a feature that
// lands takes its commands off here in the same change.
import type { CommandName } from "./records";

export const pendingCommands: readonly CommandName[] = [

  // Pet window and profile
  "profile_get",
  "profile_set",
  "voice_play",
  "voice_stop",
  "ui_sound",

  // Desktop shell
  "work_open",
  "workspace_open",
  "shortcuts_unavailable",
  "settings_open",
  "app_version",
  "update_check_now",
  "update_open",
  "feedback_open_email",
];
