// The command client: the only road from a page to the native side. Inside the
// desktop application commands go over the shell's bridge; in a plain browser they
// go to the in-memory preview backend, which is loaded on first use so that the
// desktop pages never fetch it.
import { bridge, hasBridge } from "./bridge";
import { getLanguage, hasEntry, translate } from "./i18n";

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
export function errorText(failure: unknown): string {
  let message: string;
  if (typeof failure === "string") message = failure;
  // Not `instanceof Error`: a preview window's failures can come from its opener's realm.
  else if (isErrorLike(failure)) message = failure.message;
  else return translate("Something went wrong");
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

function call<T = unknown>(command: string, args: Args = {}): Promise<T> {
  return invokeCommand<T>(command, pack(args));
}

const orDefault = <T>(value: T | undefined, fallback: T): T => (value === undefined ? fallback : value);

/** The settings record as the settings commands give it. */
export type Prefs = {
  navigationShortcuts: Record<string, string>;
  language: "en" | "hinglish";
  onboarded: boolean;
  robotSize: number;
  shortcut: string;
  autostart: boolean;
  snoozeMinutes: number;
  defaultTime: string;
  reducedMotion: boolean;
  screenTheme: string;
  appearance: "system" | "light" | "dark";
  roam: boolean;
  showOnlyWhenNeeded: boolean;
  voiceEnabled: boolean;
  voiceVolume: number;
  voiceMoments: Record<"reminders" | "breaks" | "questions" | "news" | "touch" | "drops", boolean>;
  actionSounds: boolean;
  petPosition: [number, number] | null;
  activeFrom: string;
  activeUntil: string;
  morningSummary: boolean;
  afterCalls: boolean;
  workHours: boolean;
  workFrom: string;
  workUntil: string;
  workDays: number[];
  updateCheck: boolean;
  updateChecked: string;
};

export type NoteCreateOptions = { color?: string | null; sticky?: boolean };

export const api = {
  // Settings and stored data
  prefsGet: <T = Prefs>() => call<T>("prefs_get"),
  prefsSet: <T = Prefs>(patch: Partial<Prefs>) => call<T>("prefs_set", { patch }),
  dataExport: <T = unknown>() => call<T>("data_export"),
  dataDeleteAll: <T = unknown>() => call<T>("data_delete_all"),

  // Health breaks, focus and quiet mode
  nudgesGet: <T = unknown>() => call<T>("nudges_get"),
  nudgeSet: <T = unknown>(kind: string, enabled: boolean, intervalMinutes: number) =>
    call<T>("nudge_set", { kind, enabled, intervalMinutes }),
  nudgeTimerSet: <T = unknown>(kind: string, seconds: number) => call<T>("nudge_timer_set", { kind, seconds }),
  nudgesStatus: <T = unknown>() => call<T>("nudges_status"),
  nudgesReset: <T = unknown>() => call<T>("nudges_reset"),
  nudgePreview: <T = unknown>(kind: string) => call<T>("nudge_preview", { kind }),
  nudgeAnswer: <T = unknown>(kind: string, choice: string) => call<T>("nudge_answer", { kind, choice }),
  nudgesMissed: <T = unknown>() => call<T>("nudges_missed"),
  nudgesClearMissed: <T = unknown>(ids: readonly string[]) => call<T>("nudges_clear_missed", { ids }),
  nudgeResolveMissed: <T = unknown>(id: string, choice: string) => call<T>("nudge_resolve_missed", { id, choice }),
  nudgeStartMissed: <T = unknown>(kind: string, ids: readonly string[]) => call<T>("nudge_start_missed", { kind, ids }),
  nudgeFinishMissed: <T = unknown>(id: string, choice: string) => call<T>("nudge_finish_missed", { id, choice }),
  nudgeLessOften: <T = unknown>(kind: string) => call<T>("nudge_less_often", { kind }),
  focusStart: <T = unknown>(minutes: number) => call<T>("focus_start", { minutes }),
  focusStop: <T = unknown>() => call<T>("focus_stop"),
  dndSet: <T = unknown>(on: boolean) => call<T>("dnd_set", { on }),
  nudgesPause: <T = unknown>(minutes: number) => call<T>("nudges_pause", { minutes }),
  quietGet: <T = unknown>() => call<T>("quiet_get"),
  dayEndAnswer: <T = unknown>(choice: string) => call<T>("day_end_answer", { choice }),
  petState: <T = unknown>() => call<T>("pet_state"),
  petReady: <T = unknown>() => call<T>("pet_ready"),
  workFocusStart: <T = unknown>(id: string, minutes?: number) => call<T>("work_focus_start", { id, minutes: orDefault(minutes, 25) }),

  // Reminders
  reminderCreate: <T = unknown>(text: string, due: string, repeat: unknown, afterCall?: boolean) =>
    call<T>("reminder_create", { text, due, repeat, afterCall: orDefault(afterCall, false) }),
  remindersCreateBatch: <T = unknown>(items: readonly unknown[]) => call<T>("reminders_create_batch", { items }),
  remindersDeleteBatch: <T = unknown>(ids: readonly string[]) => call<T>("reminders_delete_batch", { ids }),
  reminderUpdate: <T = unknown>(id: string, text: string, due: string, repeat: unknown) =>
    call<T>("reminder_update", { id, text, due, repeat }),
  reminderComplete: <T = unknown>(id: string) => call<T>("reminder_complete", { id }),
  reminderUndoComplete: <T = unknown>(id: string) => call<T>("reminder_undo_complete", { id }),
  reminderSnooze: <T = unknown>(id: string, minutes: number) => call<T>("reminder_snooze", { id, minutes }),
  reminderDismiss: <T = unknown>(id: string) => call<T>("reminder_dismiss", { id }),
  reminderDelete: <T = unknown>(id: string) => call<T>("reminder_delete", { id }),
  remindersToday: <T = unknown>() => call<T>("reminders_today"),
  remindersClearList: <T = unknown>(ids: readonly string[]) => call<T>("reminders_clear_list", { ids }),
  remindersActive: <T = unknown>() => call<T>("reminders_active"),

  // Pet window and profile
  profileGet: <T = unknown>() => call<T>("profile_get"),
  profileSet: <T = unknown>(patch: Args) => call<T>("profile_set", { patch }),
  petFit: <T = unknown>(height: number) => call<T>("pet_fit", { height }),
  petWalk: <T = unknown>(dx: number) => call<T>("pet_walk", { dx }),
  petSettle: <T = unknown>() => call<T>("pet_settle"),
  petMotion: <T = unknown>(token: number, dx: number, lift: number, ms: number, ease?: string, robotSize?: number, edgeMode?: boolean) =>
    call<T>("pet_motion", {
      token,
      dx,
      lift,
      ms,
      ease: orDefault(ease, "linear"),
      robotSize: orDefault(robotSize, 96),
      edgeMode: orDefault(edgeMode, false),
    }),
  petBounds: <T = unknown>(robotSize: number, edgeMode?: boolean) =>
    call<T>("pet_bounds", { robotSize, edgeMode: orDefault(edgeMode, false) }),
  petMotionStop: <T = unknown>(settle?: boolean) => call<T>("pet_motion_stop", { settle: orDefault(settle, true) }),
  petCursor: <T = unknown>(robotSize: number) => call<T>("pet_cursor", { robotSize }),
  petShow: <T = unknown>() => call<T>("pet_show"),
  petHide: <T = unknown>() => call<T>("pet_hide"),

  // Notes and sticky notes
  notesList: <T = unknown>(query: Args) => call<T>("notes_list", { query }),
  noteGet: <T = unknown>(id: string) => call<T>("note_get", { id }),
  noteCreate: <T = unknown>(input: Args, options?: NoteCreateOptions) =>
    call<T>("note_create", { input, color: orDefault(options?.color, null), sticky: orDefault(options?.sticky, false) }),
  noteCapture: <T = unknown>(text: string) => call<T>("note_capture", { text }),
  noteSave: <T = unknown>(id: string, version: number, input: Args) => call<T>("note_save", { id, version, input }),
  noteSet: <T = unknown>(id: string, flags: Args) => call<T>("note_set", { id, flags }),
  noteDelete: <T = unknown>(id: string) => call<T>("note_delete", { id }),
  noteDuplicate: <T = unknown>(id: string) => call<T>("note_duplicate", { id }),
  noteRemind: <T = unknown>(id: string, due: string) => call<T>("note_remind", { id, due }),
  noteUnremind: <T = unknown>(id: string) => call<T>("note_unremind", { id }),
  noteSticky: <T = unknown>(id: string, on: boolean) => call<T>("note_sticky", { id, on }),
  noteStickyNew: <T = unknown>() => call<T>("note_sticky_new"),
  noteStickyPlace: <T = unknown>(id: string) => call<T>("note_sticky_place", { id }),

  // Work, daily plan and activity report
  dailySnapshot: <T = unknown>(todayOffset?: number, pendingOffset?: number) =>
    call<T>("daily_snapshot", { todayOffset: orDefault(todayOffset, 0), pendingOffset: orDefault(pendingOffset, 0) }),
  dailySave: <T = unknown>(input: Args) => call<T>("daily_save", { input }),
  workSnapshot: <T = unknown>(projectId?: string | null, completed?: boolean, offset?: number) =>
    call<T>("work_snapshot", { projectId, completed: orDefault(completed, false), offset: orDefault(offset, 0) }),
  workTaskCreate: <T = unknown>(input: Args) => call<T>("work_task_create", { input }),
  workTaskUpdate: <T = unknown>(id: string, version: number, input: Args) => call<T>("work_task_update", { id, version, input }),
  workTaskAction: <T = unknown>(id: string, version: number, action: string) => call<T>("work_task_action", { id, version, action }),
  workProjectCreate: <T = unknown>(name: string) => call<T>("work_project_create", { name }),
  workProjectUpdate: <T = unknown>(id: string, version: number, input: Args) => call<T>("work_project_update", { id, version, input }),
  workProjectDelete: <T = unknown>(id: string, version: number) => call<T>("work_project_delete", { id, version }),
  daySummary: <T = unknown>() => call<T>("day_summary"),
  report: <T = unknown>(days: number) => call<T>("report", { days }),
  // Usage counters must never interrupt a page.
  counterBump: (name: string): Promise<void> => call("counter_bump", { name }).then(
    () => undefined,
    () => undefined,
  ),

  // Desktop shell
  workOpen: <T = unknown>() => call<T>("work_open"),
  workspaceOpen: <T = unknown>(page?: string) => call<T>("workspace_open", { page: orDefault(page, "today") }),
  shortcutsUnavailable: <T = unknown>() => call<T>("shortcuts_unavailable"),
  settingsOpen: <T = unknown>() => call<T>("settings_open"),
  appVersion: <T = unknown>() => call<T>("app_version"),
  updateCheckNow: <T = unknown>() => call<T>("update_check_now"),
  updateOpen: <T = unknown>() => call<T>("update_open"),
  feedbackOpenEmail: <T = unknown>(kind: string, message: string) => call<T>("feedback_open_email", { kind, message }),
};

export type Api = typeof api;
