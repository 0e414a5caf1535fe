// The answer of every command the pages send, by command name (and of `note_link`,
// which no page sends but the preview answers as the native side does). The command client
// and the browser preview backend both answer through this table, so a page, the
// client and the preview cannot disagree about a shape.
import type { MissedBreak, NudgeSetting, NudgeStatusItem, QuietState, FocusSession } from "./breaks";
import type { NoteRecord, NotesPage } from "./notes";
import type { LessOftenMessage, PetBounds, PetCursor, PetState, PetWalk, Profile } from "./pet";
import type { Reminder, RemindersToday } from "./reminders";
import type { Prefs } from "./settings";
import type { AppPlatform, UpdateStatus } from "./shell";
import type { ActivityReport, DailyPlan, DailySnapshot, DaySummary, WorkProject, WorkSnapshot, WorkTask } from "./work";

export type CommandAnswers = {
  // Settings and stored data
  prefs_get: Prefs;
  prefs_set: Prefs;
  /** The path of the written file. */
  data_export: string;
  data_delete_all: null;

  // Health breaks, focus and quiet mode
  nudges_get: NudgeSetting[];
  nudge_set: null;
  nudge_timer_set: null;
  nudges_status: NudgeStatusItem[];
  nudges_reset: NudgeSetting[];
  nudge_preview: null;
  nudge_answer: LessOftenMessage | null;
  nudges_missed: MissedBreak[];
  nudges_clear_missed: null;
  nudge_resolve_missed: null;
  /** The id of the recovery break that was started. */
  nudge_start_missed: string;
  nudge_finish_missed: null;
  nudge_less_often: null;
  focus_start: FocusSession;
  focus_stop: null;
  dnd_set: null;
  nudges_pause: QuietState;
  quiet_get: QuietState;
  day_end_answer: null;
  pet_state: PetState;
  pet_ready: PetState;
  work_focus_start: FocusSession;

  // Reminders
  reminder_create: Reminder;
  reminders_create_batch: Reminder[];
  reminders_delete_batch: null;
  reminder_update: Reminder;
  reminder_complete: Reminder;
  reminder_undo_complete: Reminder;
  reminder_snooze: Reminder;
  reminder_dismiss: null;
  reminder_delete: null;
  reminders_today: RemindersToday;
  reminders_clear_list: null;
  reminders_active: Reminder[];

  // Pet window and profile
  profile_get: Profile;
  profile_set: Profile;
  pet_fit: null;
  pet_walk: PetWalk;
  /** The drop onto the floor, in logical pixels. */
  pet_settle: number;
  /** Whether the move ran to its end. */
  pet_motion: boolean;
  pet_bounds: PetBounds;
  /** The token for the next move. */
  pet_motion_stop: number;
  pet_cursor: PetCursor;
  pet_show: null;
  pet_hide: null;
  /** Whether the clip started (false when a gate refused it). */
  voice_play: boolean;
  voice_stop: null;
  /** Whether the sound started. */
  ui_sound: boolean;

  // Notes and sticky notes
  notes_list: NotesPage;
  note_get: NoteRecord;
  note_create: NoteRecord;
  note_capture: NoteRecord;
  note_save: NoteRecord;
  note_draft: null;
  note_set: NoteRecord;
  note_delete: null;
  note_duplicate: NoteRecord;
  note_remind: NoteRecord;
  note_unremind: NoteRecord;
  /** null when taking an empty note off the screen removed it. */
  note_sticky: NoteRecord | null;
  note_sticky_new: NoteRecord;
  note_sticky_place: null;
  note_link: NoteRecord;

  // Work, daily plan and activity report
  daily_snapshot: DailySnapshot;
  daily_save: DailyPlan;
  work_snapshot: WorkSnapshot;
  work_task_create: WorkTask;
  work_task_update: WorkTask;
  /** The task after the action; for "delete", as it was before. */
  work_task_action: WorkTask;
  work_project_create: WorkProject;
  work_project_update: WorkProject;
  work_project_draft: null;
  work_project_delete: null;
  day_summary: DaySummary;
  report: ActivityReport;
  counter_bump: null;

  // Desktop shell
  work_open: null;
  workspace_open: null;
  /** Action names whose shortcut the system did not take. */
  shortcuts_unavailable: string[];
  /** Why no shortcut reaches Nilo from every app ("wayland"), or null where they do. */
  shortcuts_limit: string | null;
  settings_open: null;
  app_version: string;
  app_platform: AppPlatform;
  update_check_now: UpdateStatus;
  update_open: null;
  feedback_open_email: null;
};

export type CommandName = keyof CommandAnswers;
