// The command client: the only road from a page to the native side. Inside the
// desktop application commands go over the shell's bridge; in a plain browser they
// go to the in-memory preview backend, which is loaded on first use so that the
// desktop pages never fetch it.
import { bridge, hasBridge } from "./bridge";
import { getLanguage, hasEntry, translate } from "./i18n";
import type {
  CommandAnswers,
  CommandName,
  DayEndChoice,
  FeedbackKind,
  MissedChoice,
  NoteColor,
  NoteFlags,
  NoteInput,
  NoteQuery,
  NudgeChoice,
  NudgeKind,
  PlanInput,
  PrefsPatch,
  ProfilePatch,
  ProjectInput,
  RecoveryChoice,
  ReminderInput,
  RepeatRule,
  TaskAction,
  TaskInput,
} from "./records";

export type { Prefs } from "./records";

export type Args = Record<string, unknown>;

export function isDesktop(): boolean {
  return hasBridge();
}

type PreviewModule = { mockInvoke(command: string, args: Args): Promise<unknown> };
let previewLoad: Promise<PreviewModule> | null = null;

function previewBackend(): Promise<PreviewModule> {
  // A failed load is kept like a successful one: the page has to be reloaded.
  previewLoad ??= import("./preview/backend");
  return previewLoad;
}

export async function invokeCommand<T = unknown>(command: string, args: Args = {}): Promise<T> {
  if (isDesktop()) {
    const channel = await bridge();
    return (await channel.invoke(command, args)) as T;
  }
  const backend = await previewBackend();
  return (await backend.mockInvoke(command, args)) as T;
}

function isErrorLike(value: unknown): value is { message: string } {
  return typeof value === "object" && value !== null && typeof (value as { message?: unknown }).message === "string";
}

/** The line of text a page shows for a failed command, in the current language. */
/** The sentence a user reads for a date-time argument the native side refused. */
export const DATE_RANGE_TEXT = "Choose a date between the years 1970 and 9999.";

export function errorText(failure: unknown): string {
  let message: string;
  if (typeof failure === "string") message = failure;
  // Not `instanceof Error`: a preview window's failures can come from its opener's realm.
  else if (isErrorLike(failure)) message = failure.message;
  else return translate("Something went wrong");
  // An argument the native side could not read names the command and the key:
  // words for a developer, never shown as they stand.
  const refused = /^invalid args `[^`]*` for command `[^`]*`: ([^]*)$/.exec(message);
  if (refused) message = refused[1] === "expected YYYY-MM-DDTHH:MM" ? DATE_RANGE_TEXT : "Something went wrong";
  if (getLanguage() === "hinglish" && !hasEntry(message)) return translate("Something went wrong");
  return translate(message);
}

// Keys whose value is undefined are left out: the native side tells a missing
// argument from a null one.
function pack(entries: Args): Args {
  const out: Args = {};
  for (const [key, value] of Object.entries(entries)) if (value !== undefined) out[key] = value;
  return out;
}

function call<C extends CommandName>(command: C, args: Args = {}): Promise<CommandAnswers[C]> {
  return invokeCommand<CommandAnswers[C]>(command, pack(args));
}

const orDefault = <T>(value: T | undefined, fallback: T): T => (value === undefined ? fallback : value);

export type NoteCreateOptions = { color?: NoteColor | null; sticky?: boolean };

export const api = {
  // Settings and stored data
  prefsGet: () => call("prefs_get"),
  prefsSet: (patch: PrefsPatch) => call("prefs_set", { patch }),
  dataExport: () => call("data_export"),
  dataDeleteAll: () => call("data_delete_all"),

  // Health breaks, focus and quiet mode
  nudgesGet: () => call("nudges_get"),
  nudgeSet: (kind: NudgeKind, enabled: boolean, intervalMinutes: number) =>
    call("nudge_set", { kind, enabled, intervalMinutes }),
  nudgeTimerSet: (kind: NudgeKind, seconds: number) => call("nudge_timer_set", { kind, seconds }),
  nudgesStatus: () => call("nudges_status"),
  nudgesReset: () => call("nudges_reset"),
  nudgePreview: (kind: NudgeKind) => call("nudge_preview", { kind }),
  nudgeAnswer: (kind: NudgeKind, choice: NudgeChoice) => call("nudge_answer", { kind, choice }),
  nudgesMissed: () => call("nudges_missed"),
  nudgesClearMissed: (ids: readonly string[]) => call("nudges_clear_missed", { ids }),
  nudgeResolveMissed: (id: string, choice: MissedChoice) => call("nudge_resolve_missed", { id, choice }),
  nudgeStartMissed: (kind: NudgeKind, ids: readonly string[]) => call("nudge_start_missed", { kind, ids }),
  nudgeFinishMissed: (id: string, choice: RecoveryChoice) => call("nudge_finish_missed", { id, choice }),
  nudgeLessOften: (kind: NudgeKind) => call("nudge_less_often", { kind }),
  focusStart: (minutes: number) => call("focus_start", { minutes }),
  focusStop: () => call("focus_stop"),
  dndSet: (on: boolean) => call("dnd_set", { on }),
  nudgesPause: (minutes: number) => call("nudges_pause", { minutes }),
  quietGet: () => call("quiet_get"),
  dayEndAnswer: (choice: DayEndChoice) => call("day_end_answer", { choice }),
  petState: () => call("pet_state"),
  petReady: () => call("pet_ready"),
  workFocusStart: (id: string, minutes?: number) => call("work_focus_start", { id, minutes: orDefault(minutes, 25) }),

  // Reminders
  reminderCreate: (text: string, due: string, repeat: RepeatRule | null, afterCall?: boolean) =>
    call("reminder_create", { text, due, repeat, afterCall: orDefault(afterCall, false) }),
  remindersCreateBatch: (items: readonly ReminderInput[]) => call("reminders_create_batch", { items }),
  remindersDeleteBatch: (ids: readonly string[]) => call("reminders_delete_batch", { ids }),
  reminderUpdate: (id: string, text: string, due: string, repeat: RepeatRule | null) =>
    call("reminder_update", { id, text, due, repeat }),
  reminderComplete: (id: string) => call("reminder_complete", { id }),
  reminderUndoComplete: (id: string) => call("reminder_undo_complete", { id }),
  reminderSnooze: (id: string, minutes: number) => call("reminder_snooze", { id, minutes }),
  reminderDismiss: (id: string) => call("reminder_dismiss", { id }),
  reminderDelete: (id: string) => call("reminder_delete", { id }),
  remindersToday: () => call("reminders_today"),
  remindersClearList: (ids: readonly string[]) => call("reminders_clear_list", { ids }),
  remindersActive: () => call("reminders_active"),

  // Pet window and profile
  profileGet: () => call("profile_get"),
  profileSet: (patch: ProfilePatch) => call("profile_set", { patch }),
  petFit: (height: number) => call("pet_fit", { height }),
  petWalk: (dx: number) => call("pet_walk", { dx }),
  petSettle: () => call("pet_settle"),
  petMotion: (token: number, dx: number, lift: number, ms: number, ease?: string, robotSize?: number, edgeMode?: boolean) =>
    call("pet_motion", {
      token,
      dx,
      lift,
      ms,
      ease: orDefault(ease, "linear"),
      robotSize: orDefault(robotSize, 96),
      edgeMode: orDefault(edgeMode, false),
    }),
  petBounds: (robotSize: number, edgeMode?: boolean) =>
    call("pet_bounds", { robotSize, edgeMode: orDefault(edgeMode, false) }),
  petMotionStop: (settle?: boolean) => call("pet_motion_stop", { settle: orDefault(settle, true) }),
  petCursor: (robotSize: number) => call("pet_cursor", { robotSize }),
  petShow: () => call("pet_show"),
  petHide: () => call("pet_hide"),
  voicePlay: (clip: string, kind: "message" | "reaction" | "preview") => call("voice_play", { clip, kind }),
  voiceStop: () => call("voice_stop"),
  uiSound: (sound: string) => call("ui_sound", { sound }),

  // Notes and sticky notes
  notesList: (query: NoteQuery) => call("notes_list", { query }),
  noteGet: (id: string) => call("note_get", { id }),
  noteCreate: (input: NoteInput, options?: NoteCreateOptions) =>
    call("note_create", { input, color: orDefault(options?.color, null), sticky: orDefault(options?.sticky, false) }),
  noteCapture: (text: string) => call("note_capture", { text }),
  /** `seq`: the number of the draft whose words these are (drafts.ts). */
  noteSave: (id: string, version: number, input: NoteInput, seq?: number) =>
    call("note_save", { id, version, input, seq: orDefault(seq, null) }),
  noteDraft: (id: string, seq: number, input: NoteInput) => call("note_draft", { id, seq, input }),
  noteSet: (id: string, flags: NoteFlags) => call("note_set", { id, flags }),
  noteDelete: (id: string) => call("note_delete", { id }),
  noteDuplicate: (id: string) => call("note_duplicate", { id }),
  noteRemind: (id: string, due: string) => call("note_remind", { id, due }),
  noteUnremind: (id: string) => call("note_unremind", { id }),
  noteSticky: (id: string, on: boolean) => call("note_sticky", { id, on }),
  noteStickyNew: () => call("note_sticky_new"),
  noteStickyPlace: (id: string) => call("note_sticky_place", { id }),

  // Work, daily plan and activity report
  dailySnapshot: (todayOffset?: number, pendingOffset?: number) =>
    call("daily_snapshot", { todayOffset: orDefault(todayOffset, 0), pendingOffset: orDefault(pendingOffset, 0) }),
  dailySave: (input: PlanInput) => call("daily_save", { input }),
  workSnapshot: (projectId?: string | null, completed?: boolean, offset?: number) =>
    call("work_snapshot", { projectId, completed: orDefault(completed, false), offset: orDefault(offset, 0) }),
  workTaskCreate: (input: TaskInput) => call("work_task_create", { input }),
  workTaskUpdate: (id: string, version: number, input: TaskInput) => call("work_task_update", { id, version, input }),
  workTaskAction: (id: string, version: number, action: TaskAction) => call("work_task_action", { id, version, action }),
  workProjectCreate: (name: string) => call("work_project_create", { name }),
  /** `seq`: the number of the card's draft whose note this is (drafts.ts); none for a rename. */
  workProjectUpdate: (id: string, version: number, input: ProjectInput, seq?: number) =>
    call("work_project_update", { id, version, input, seq: orDefault(seq, null) }),
  workProjectDraft: (id: string, seq: number, note: string) => call("work_project_draft", { id, seq, note }),
  workProjectDelete: (id: string, version: number) => call("work_project_delete", { id, version }),
  daySummary: () => call("day_summary"),
  report: (days: number) => call("report", { days }),
  // Usage counters must never interrupt a page.
  counterBump: (name: string): Promise<void> => call("counter_bump", { name }).then(
    () => undefined,
    () => undefined,
  ),

  // Desktop shell
  workOpen: () => call("work_open"),
  workspaceOpen: (page?: string) => call("workspace_open", { page: orDefault(page, "today") }),
  shortcutsUnavailable: () => call("shortcuts_unavailable"),
  shortcutsLimit: () => call("shortcuts_limit"),
  settingsOpen: () => call("settings_open"),
  appVersion: () => call("app_version"),
  appPlatform: () => call("app_platform"),
  updateCheckNow: () => call("update_check_now"),
  updateOpen: () => call("update_open"),
  feedbackOpenEmail: (kind: FeedbackKind, message: string) => call("feedback_open_email", { kind, message }),
};

export type Api = typeof api;
