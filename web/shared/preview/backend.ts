// The browser preview backend: outside the desktop application the pages' commands
// are answered here, from data kept in memory for the life of the page, with the
// native side's answer shapes, limits and failure texts, and its events sent as
// page events. Nothing is written anywhere except the language in local storage.
import { createNotesStore } from "./notesStore";
import { createWorkStore } from "./workStore";
import { openerBackendWindow, ownWindow } from "./host";
import { createPetWindow } from "./petWindow";
import { reminderNextDue, shiftIntoBreakHours, minuteOf } from "./repeat";
import { localAfterMinutes, localDateTime, localDateTimeToMs, localDay, localNow, nextDay } from "./time";
import type { Args, Handlers } from "./types";
import { isVoiceClip } from "../voice/clips";
import toneTable from "../voice/tones.json";
import {
  nudgeKinds,
  startPetState,
  type CommandName,
  type DaySummary,
  type FocusSession,
  type LessOftenMessage,
  type MissedBreak,
  type NudgeKind,
  type NudgeSetting,
  type Prefs,
  type Profile,
  type QuietState,
  type RepeatRule,
  type Reminder,
} from "../records";
import { APP_VERSION as VERSION, UPDATE_HOST } from "../buildConfig";
import { feedbackLink } from "../mailLink";
import { callerName, describeValue, quoted } from "./callerText";

const LANGUAGE_KEY = "nilo-language";
export const BATCH_LIMIT = 64;
export const REMINDER_TEXT_MAX = 500;
const LONGEST_TIMER_MS = 2_147_483_647;

/** A reminder with what only the preview keeps of it. */
type StoredReminder = Reminder & {
  listCleared: boolean;
  doneAt?: number;
  deleted: boolean;
};

type Missed = MissedBreak & {
  choice?: "done" | "skip" | "dismissed";
  cleared: boolean;
  recovery: boolean;
};

function storedLanguage(): "en" | "hinglish" {
  try {
    return window.localStorage.getItem(LANGUAGE_KEY) === "hinglish" ? "hinglish" : "en";
  } catch {
    return "en";
  }
}

function defaultPrefs(): Prefs {
  return {
    navigationShortcuts: {
      general: "Ctrl+Alt+S",
      notes: "Ctrl+Alt+N",
      projects: "Ctrl+Alt+P",
      sticky: "Ctrl+Alt+K",
      tasks: "Ctrl+Alt+T",
      today: "Ctrl+Alt+D",
    },
    language: storedLanguage(),
    onboarded: false,
    robotSize: 96,
    shortcut: "Ctrl+Shift+Space",
    autostart: true,
    snoozeMinutes: 10,
    defaultTime: "09:00",
    reducedMotion: false,
    screenTheme: "mint",
    appearance: "system",
    roam: true,
    showOnlyWhenNeeded: false,
    voiceEnabled: true,
    voiceVolume: 65,
    voiceMoments: { reminders: true, breaks: true, questions: true, news: true, touch: true, drops: true },
    actionSounds: true,
    petPosition: null,
    activeFrom: "08:00",
    activeUntil: "21:00",
    morningSummary: true,
    afterCalls: true,
    workHours: false,
    workFrom: "09:00",
    workUntil: "18:00",
    workDays: [1, 2, 3, 4, 5],
    updateCheck: true,
    updateChecked: "",
  };
}

const seedNudges = (): NudgeSetting[] => [
  { kind: "move", enabled: true, intervalMinutes: 30, timerSeconds: 120 },
  { kind: "eyes", enabled: true, intervalMinutes: 30, timerSeconds: 20 },
  { kind: "water", enabled: true, intervalMinutes: 60, timerSeconds: 30 },
  { kind: "stretch", enabled: true, intervalMinutes: 30, timerSeconds: 60 },
  { kind: "break", enabled: true, intervalMinutes: 120, timerSeconds: 300 },
];

const newId = () => Math.random().toString(16).slice(2) + Date.now().toString(16);
const clone = <T>(value: T): T => (value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T));
/** Half rounded up, as the made-up report figures are. */
const round = (value: number) => Math.floor(value + 0.5);

/** A key combination compared by its parts, whatever their order and case. */
function comboKey(text: string): string {
  return text
    .toLowerCase()
    .split("+")
    .map((part) => (part.trim() === "control" ? "ctrl" : part.trim()))
    .sort()
    .join("+");
}

function effectiveTime(r: StoredReminder): string | null {
  const times = [r.nextDue, r.snoozedUntil].filter((t): t is string => !!t);
  if (times.length === 0) return null;
  return times.reduce((a, b) => (b < a ? b : a));
}

const publicReminder = (r: StoredReminder): Reminder => ({
  id: r.id,
  text: r.text,
  due: r.due,
  repeat: clone(r.repeat ?? null),
  status: r.status,
  nextDue: r.nextDue,
  snoozedUntil: r.snoozedUntil,
  afterCall: r.afterCall,
});

const startProfile: Profile = { name: null, personality: "buddy", chattiness: "normal", daysTogether: 1, foundingFriend: true };

export const previewState = {
  prefs: defaultPrefs(),
  profile: { ...startProfile },
  nudges: seedNudges(),
  pet: { ...startPetState },
  pausedUntilMs: null as number | null,
  wrappedUntil: null as string | null,
  loadedAt: Date.now(),
  focus: null as FocusSession | null,
  /** When a clip last passed voice_play (page clock, ms). */
  lastClipAt: Number.NEGATIVE_INFINITY,
  /** Sessions that ended, for the day summary. */
  focusLog: [] as Array<{ startedAt: string; endedAt: string }>,
  reminders: [] as StoredReminder[],
  missed: [] as Missed[],
  stickyWindows: new Map<string, Window | null>(),
  dueTimer: null as ReturnType<typeof setTimeout> | null,
};

const host = ownWindow();

function emit(name: string, payload: unknown): void {
  host.dispatchEvent(new CustomEvent(name, { detail: payload }));
}

function changed(scope: string): void {
  emit("data://changed", scope);
}

function setPetState(patch: Partial<typeof previewState.pet>): void {
  Object.assign(previewState.pet, patch);
  emit("pet://state", clone(previewState.pet));
}

function openWindow(url: string, name: string, features?: string): Window | null {
  try {
    return typeof window.open === "function" ? window.open(url, name, features) : null;
  } catch {
    return null;
  }
}

// ---- settings ----

const clockText = (text: unknown) => typeof text === "string" && /^([01]\d|2[0-3]):[0-5]\d$/.test(text);
const twoDifferentTimes = (a: unknown, b: unknown) => clockText(a) && clockText(b) && a !== b;

/** The native side's checks of the keys the settings pages change, in its order. */
function checkPrefs(p: Prefs): void {
  if (!(p.snoozeMinutes >= 5 && p.snoozeMinutes <= 120)) throw "snooze must be 5 to 120 minutes";
  if (!clockText(p.defaultTime)) throw "default time must be HH:MM";
  if (!twoDifferentTimes(p.activeFrom, p.activeUntil)) throw "active hours need two different times";
  if (!twoDifferentTimes(p.workFrom, p.workUntil)) throw "working hours need two different times";
  const days = Array.isArray(p.workDays) ? p.workDays : [];
  if (new Set(days).size !== days.length || days.some((d) => !Number.isInteger(d) || d < 0 || d > 6))
    throw "work days must be 0 to 6, each once";
}

// ---- reminders ----

const liveReminders = () => previewState.reminders.filter((r) => !r.deleted);

function findReminder(id: unknown): StoredReminder {
  const reminder = liveReminders().find((r) => r.id === id);
  if (!reminder) throw "not found";
  return reminder;
}

function checkTime(due: unknown, repeat: unknown, afterCall: unknown): void {
  const hasRepeat = repeat !== null && repeat !== undefined;
  if (!hasRepeat && !(String(due) > localNow())) throw "that time has already passed";
  if (afterCall === true && hasRepeat) throw "after the call can't repeat";
}

/** The reminder text as stored: runs of white space made one space, and within the limit. */
function cleanText(text: unknown): string {
  const cleaned = normaliseText(text);
  if (cleaned === "") throw "text is empty";
  if ([...cleaned].length > REMINDER_TEXT_MAX) throw "text is too long";
  return cleaned;
}

/** A reminder checked as the native side checks it: the call rule, the text, then the time. */
function makeReminder(text: unknown, due: unknown, repeat: unknown, afterCall: unknown): StoredReminder {
  const rule = (repeat ?? null) as RepeatRule | null;
  if (afterCall === true && rule !== null) throw "after the call can't repeat";
  const cleaned = cleanText(text);
  const next = reminderNextDue(previewState.prefs, localNow(), String(due), rule);
  return { ...newReminder(cleaned, String(due), rule, afterCall === true), nextDue: next };
}

function newReminder(text: string, due: string, repeat: unknown, afterCall: boolean): StoredReminder {
  return {
    id: newId(),
    text,
    due,
    repeat: (repeat ?? null) as RepeatRule | null,
    status: "active",
    nextDue: due,
    snoozedUntil: null,
    afterCall,
    listCleared: false,
    deleted: false,
  };
}

function dueCheck(): void {
  if (previewState.dueTimer !== null) clearTimeout(previewState.dueTimer);
  previewState.dueTimer = null;
  const now = localNow();
  const due = liveReminders().filter((r) => {
    const at = effectiveTime(r);
    return r.status === "active" && at !== null && at <= now;
  });
  if (due.length > 0) {
    for (const r of due) {
      if (r.snoozedUntil && r.snoozedUntil <= now) r.snoozedUntil = null;
      if (r.nextDue && r.nextDue <= now) r.nextDue = null;
      r.afterCall = false;
      r.listCleared = false;
    }
    emit("pet://message", { type: "reminders", items: due.map(publicReminder), reason: "due" });
  }
  const times = liveReminders()
    .map(effectiveTime)
    .filter((t): t is string => t !== null)
    .sort();
  if (times.length > 0) {
    const wait = Math.max(1000, localDateTimeToMs(times[0]) - Date.now());
    // A longer delay than the timers hold (about 24.8 days) would fire at once and
    // again after every check; an early check only arms the timer again.
    previewState.dueTimer = setTimeout(dueCheck, Number.isFinite(wait) ? Math.min(wait, LONGEST_TIMER_MS) : 1000);
  }
}

function normaliseText(text: unknown): string {
  return String(text ?? "").replace(/\s+/g, " ").trim();
}

// ---- focus ----

/** Logs the running session, if any, as ended at `endedAt`. */
function closeFocus(endedAt: string): void {
  if (previewState.focus) previewState.focusLog.push({ startedAt: previewState.focus.startedAt, endedAt });
}

function startFocus(minutes: unknown, taskId: string | null): FocusSession {
  if (typeof minutes !== "number" || !Number.isInteger(minutes) || minutes < 5 || minutes > 180) {
    throw "focus must be 5 to 180 minutes";
  }
  const session: FocusSession = { id: newId(), startedAt: new Date().toISOString(), plannedMinutes: minutes, taskId };
  // A start alone closes the running session, as the native side does.
  closeFocus(session.startedAt);
  previewState.focus = session;
  setPetState({ focus: { endsAtMs: Date.now() + minutes * 60_000, minutes } });
  if (taskId !== null) changed("work");
  changed("activity");
  return clone(session);
}

// ---- voice ----

const REACTION_GAP_MS = 2500;
const VOICE_KINDS = ["message", "reaction", "preview"] as const;
type VoiceKind = (typeof VOICE_KINDS)[number];

function voiceKind(kind: unknown): VoiceKind {
  if (!oneOf(kind, VOICE_KINDS))
    throw `invalid args \`kind\` for command \`voice_play\`: unknown variant \`${callerName(String(kind))}\`, expected one of \`message\`, \`reaction\`, \`preview\``;
  return kind;
}

/** The native voice gate without its probes: the preview has no desktop to ask. */
function voiceGateOpen(kind: VoiceKind): boolean {
  const pet = previewState.pet;
  return previewState.prefs.voiceEnabled && previewState.prefs.voiceVolume > 0 && !pet.meeting && !pet.dnd && !pet.away && (pet.focus === null || kind === "preview");
}

function soundGateOpen(): boolean {
  const pet = previewState.pet;
  return previewState.prefs.actionSounds && previewState.prefs.voiceVolume > 0 && !pet.meeting && !pet.dnd;
}

// ---- the stores ----

// The pet window stands on the work area of the screen the page is shown on.
const petWindow = createPetWindow({
  area:
    typeof screen !== "undefined" && screen.availWidth > 0
      ? { x: 0, y: 0, width: screen.availWidth, height: screen.availHeight }
      : undefined,
});

const work = createWorkStore({
  changed: () => changed("work"),
  focus: () => previewState.focus,
  startFocus,
});

const notes = createNotesStore({
  changed: () => changed("notes"),
  projects: () => {
    const snapshot = work.handlers.work_snapshot({ completed: false, offset: 0 });
    return snapshot.projects.map((p) => ({ id: p.id, name: p.name }));
  },
  openSticky: (id) => {
    previewState.stickyWindows.set(id, openWindow(`/sticky.html#${id}`, `sticky-${id}`, "popup,width=270,height=250"));
  },
  closeSticky: (id) => {
    const win = previewState.stickyWindows.get(id);
    try {
      win?.close();
    } catch {
      // already gone
    }
    previewState.stickyWindows.delete(id);
  },
  checkDue: (due) => checkTime(due, null, false),
  remind: (text, due) => handlers.reminder_create({ text, due, repeat: null, afterCall: false }).id,
  cancelReminder: (id) => {
    handlers.reminder_delete({ id });
  },
  reminderDue: (id) => {
    const reminder = liveReminders().find((r) => r.id === id);
    return reminder && reminder.status === "active" ? effectiveTime(reminder) : null;
  },
});

// ---- the report's made-up figures ----

function report(days: unknown) {
  if (typeof days !== "number" || !Number.isInteger(days) || days < 1 || days > 90) throw "report covers 1 to 90 days";
  const d = days;
  const w = (i: number, t: number) => round(t * (0.55 + 0.45 * Math.sin(1.7 * i + 1)));
  const today = new Date();
  const dayList = Array.from({ length: d }, (_, i) => {
    const date = new Date(today.getFullYear(), today.getMonth(), today.getDate() - (d - 1 - i), 12);
    const shown = i === d - 1 ? 4 : w(i, 14);
    return {
      day: localDay(date),
      breaksShown: shown,
      breaksDone: round(shown * (0.5 + 0.3 * Math.cos(i))),
      remindersDone: w(i + 2, 3),
      focusMinutes: w(i + 4, 75),
    };
  });
  const shares = [0.62, 0.48, 0.81, 0.55, 0.4];
  const breaks = nudgeKinds.map((kind, k) => {
    const shown = kind === "break" ? d : d * (3 + k);
    const done = round(shown * shares[k]);
    const later = round((shown - done) * 0.4);
    const skipped = round((shown - done) * 0.35);
    return { kind, shown, done, later, skipped, missed: shown - done - later - skipped };
  });
  for (const record of previewState.missed) {
    const day = dayList.find((x) => x.day === localDay(new Date(record.shownAt)));
    const stats = breaks.find((b) => b.kind === record.kind);
    if (!day || !stats) continue;
    day.breaksShown += 1;
    stats.shown += 1;
    if (record.choice === "done") {
      stats.done += 1;
      day.breaksDone += 1;
    } else if (record.choice === "skip") stats.skipped += 1;
    else stats.missed += 1;
  }
  return {
    days: dayList,
    breaks,
    reminders: {
      shown: 2 * d,
      done: round(1.6 * d),
      snoozed: round(0.5 * d),
      skipped: round(0.2 * d),
      upcoming: liveReminders().filter((r) => r.status === "active").length,
    },
    focus: { sessions: round(0.8 * d), finished: round(0.6 * d), minutes: dayList.reduce((sum, x) => sum + x.focusMinutes, 0) },
    streak: 5,
    daysTogether: previewState.profile.daysTogether,
  };
}

/** The day so far, counted from local midnight as on the desktop. */
function daySummary(): DaySummary {
  const now = new Date();
  const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
  const since = (iso: string) => Date.parse(iso) >= midnight;
  const taken = previewState.missed.filter((m) => m.choice === "done" && since(m.shownAt));
  const sessions = [...previewState.focusLog];
  if (previewState.focus) sessions.push({ startedAt: previewState.focus.startedAt, endedAt: now.toISOString() });
  // A session that seems to end before it began (the clock was set back) adds nothing.
  const focusMs = sessions
    .filter((s) => since(s.startedAt))
    .reduce((sum, s) => sum + Math.max(0, Date.parse(s.endedAt) - Date.parse(s.startedAt)), 0);
  const today = handlers.reminders_today();
  return {
    remindersDone: liveReminders().filter((r) => r.doneAt !== undefined && r.doneAt >= midnight).length,
    focusMinutes: round(focusMs / 60_000),
    breaksTaken: taken.length,
    checkinsDone: new Set(taken.map((m) => m.shownAt)).size,
    openCount: today.open.length + today.upcoming.length,
    daysTogether: previewState.profile.daysTogether,
  };
}

function quietRecord(): QuietState {
  const paused = previewState.pausedUntilMs;
  return {
    pausedUntilMs: paused !== null && paused > Date.now() ? paused : null,
    dnd: previewState.pet.dnd,
    wrappedUntil: previewState.wrappedUntil,
  };
}

const openMissed = () => previewState.missed.filter((m) => !m.cleared);
/** A skipped or dismissed check-in: one that waits on the missed list. */
const isDeclined = (choice: unknown): choice is "skip" | "dismissed" => choice === "dismissed" || choice === "skip";
const oneOf = <T extends string>(value: unknown, choices: readonly T[]): value is T => choices.includes(value as T);
const nudgeSetting = (kind: unknown) => previewState.nudges.find((n) => n.kind === kind);
/** Skipped or dismissed answers in a row, per kind. */
const skipStreak = new Map<NudgeKind, number>();

const handlers = {
  ...notes.handlers,
  ...work.handlers,

  // Reminders
  reminders_create_batch: ({ items }) => {
    const list = Array.isArray(items) ? (items as Args[]) : [];
    if (list.length < 1 || list.length > BATCH_LIMIT) throw "Save between 1 and 64 reminders at a time";
    const checked = list.map((item) => makeReminder(item.text, item.due, item.repeat, item.afterCall));
    previewState.reminders.push(...checked);
    dueCheck();
    changed("reminders");
    return checked.map(publicReminder);
  },
  reminders_delete_batch: ({ ids }) => {
    const list = Array.isArray(ids) ? ids : [];
    if (list.length < 1 || list.length > BATCH_LIMIT) throw "Delete between 1 and 64 reminders at a time";
    if (new Set(list).size !== list.length) throw "not found";
    const found = list.map(findReminder);
    previewState.reminders = previewState.reminders.filter((r) => !found.includes(r));
    dueCheck();
    changed("reminders");
  },
  reminder_create: ({ text, due, repeat, afterCall }) => {
    const reminder = makeReminder(text, due, repeat, afterCall);
    previewState.reminders.push(reminder);
    dueCheck();
    changed("reminders");
    return publicReminder(reminder);
  },
  reminder_update: ({ id, text, due, repeat }) => {
    const reminder = findReminder(id);
    const cleaned = cleanText(text);
    const rule = (repeat ?? null) as RepeatRule | null;
    const next = reminderNextDue(previewState.prefs, localNow(), String(due), rule);
    Object.assign(reminder, {
      text: cleaned,
      due: String(due),
      repeat: clone(rule),
      nextDue: next,
      snoozedUntil: null,
      status: "active",
      afterCall: false,
      listCleared: false,
    });
    // A changed due time must reach the pages and the due timer like any other change.
    dueCheck();
    changed("reminders");
    return publicReminder(reminder);
  },
  reminder_complete: ({ id }) => {
    const reminder = findReminder(id);
    if (reminder.repeat === null || reminder.repeat === undefined) {
      reminder.status = "done";
      reminder.nextDue = null;
    }
    // Done also ends a snooze of a repeating reminder: its next time stays.
    reminder.snoozedUntil = null;
    reminder.doneAt = Date.now();
    reminder.listCleared = false;
    changed("reminders");
    return publicReminder(reminder);
  },
  reminder_undo_complete: ({ id }) => {
    const reminder = findReminder(id);
    // A finished reminder comes back to the list it was cleared from.
    if (reminder.status === "done") reminder.listCleared = false;
    reminder.status = "active";
    delete reminder.doneAt;
    changed("reminders");
    return publicReminder(reminder);
  },
  reminder_snooze: ({ id, minutes }) => {
    const reminder = findReminder(id);
    reminder.snoozedUntil = localAfterMinutes(Number(minutes));
    // Snoozing brings a finished reminder back, as on the desktop.
    reminder.status = "active";
    reminder.listCleared = false;
    reminder.afterCall = false;
    dueCheck();
    changed("reminders");
    return publicReminder(reminder);
  },
  reminder_dismiss: ({ id }) => {
    findReminder(id);
  },
  reminder_delete: ({ id }) => {
    const reminder = findReminder(id);
    previewState.reminders = previewState.reminders.filter((r) => r !== reminder);
    changed("reminders");
    return null;
  },
  reminders_today: () => {
    const end = `${localDay(new Date())}T23:59`;
    const listed = liveReminders().filter((r) => !r.listCleared);
    const active = listed.filter((r) => r.status === "active");
    const open = active.filter((r) => (r.repeat === null || r.repeat === undefined) && effectiveTime(r) === null);
    const upcoming = active
      .filter((r) => {
        const at = effectiveTime(r);
        return at !== null && at <= end;
      })
      .sort((a, b) => (effectiveTime(a) as string).localeCompare(effectiveTime(b) as string));
    const laterCount = active.filter((r) => {
      const at = effectiveTime(r);
      return at !== null && at > end;
    }).length;
    return {
      open: open.map(publicReminder),
      upcoming: upcoming.map(publicReminder),
      laterCount,
      done: listed.filter((r) => r.doneAt !== undefined).map(publicReminder),
    };
  },
  // By effective time, those without one first, then in the order they were made.
  reminders_active: () =>
    liveReminders()
      .filter((r) => r.status === "active")
      .map((r) => ({ r, at: effectiveTime(r) ?? "0" }))
      .sort((a, b) => (a.at < b.at ? -1 : a.at > b.at ? 1 : 0))
      .map(({ r }) => publicReminder(r)),
  reminders_clear_list: ({ ids }) => {
    const list = Array.isArray(ids) ? ids : [];
    for (const r of liveReminders()) if (list.includes(r.id)) r.listCleared = true;
    changed("reminders");
  },

  // Settings and profile
  prefs_get: () => clone(previewState.prefs),
  prefs_set: ({ patch }) => {
    const p = (patch ?? {}) as Args;
    const next = { ...previewState.prefs, ...p };
    const combos = [String(next.shortcut ?? ""), ...Object.values((next.navigationShortcuts ?? {}) as Record<string, unknown>).map(String)]
      .filter((c) => c.trim() !== "")
      .map(comboKey);
    if (new Set(combos).size !== combos.length) throw "that shortcut is already assigned to another action";
    if ("language" in p && p.language !== "en" && p.language !== "hinglish") throw "language must be en or hinglish";
    checkPrefs(next);
    if ("language" in p) {
      try {
        window.localStorage.setItem(LANGUAGE_KEY, String(p.language));
      } catch {
        // the setting itself is kept in memory
      }
    }
    previewState.prefs = next;
    changed("prefs");
    return clone(next);
  },
  shortcuts_unavailable: () => [],
  shortcuts_limit: () => null,
  profile_get: () => clone(previewState.profile),
  profile_set: ({ patch }) => {
    const p = (patch ?? {}) as { name?: unknown; personality?: unknown; chattiness?: unknown };
    // As the native side: the name stays, both words are checked before either is kept.
    if (typeof p.name === "string") throw "the name can't be changed";
    if ("personality" in p && !["buddy", "coach", "savage"].includes(p.personality as string)) throw "unknown personality";
    if ("chattiness" in p && !["quiet", "normal", "chatty"].includes(p.chattiness as string)) throw "unknown chattiness";
    if ("personality" in p) previewState.profile.personality = p.personality as typeof previewState.profile.personality;
    if ("chattiness" in p) previewState.profile.chattiness = p.chattiness as typeof previewState.profile.chattiness;
    changed("profile");
    return clone(previewState.profile);
  },

  // Breaks, quiet and the day
  nudges_get: () => clone(previewState.nudges),
  nudge_set: ({ kind, enabled, intervalMinutes }) => {
    if (typeof intervalMinutes !== "number" || intervalMinutes < 1 || intervalMinutes > 525_600)
      throw "interval must be at least 1 minute";
    const setting = nudgeSetting(kind);
    if (setting) Object.assign(setting, { enabled: enabled === true, intervalMinutes });
    changed("nudges");
    return null;
  },
  nudge_timer_set: ({ kind, seconds }) => {
    if (typeof seconds !== "number" || seconds < 5 || seconds > 3600) throw "timer must be from 5 seconds to 1 hour";
    const setting = nudgeSetting(kind);
    if (setting) setting.timerSeconds = seconds;
    changed("nudges");
    return null;
  },
  nudges_reset: () => {
    previewState.nudges = seedNudges();
    changed("nudges");
    return clone(previewState.nudges);
  },
  nudges_status: () => {
    // As the native side counts: no times during a pause or a focus session, and
    // outside the break hours (or after a wrap-up) the time until they start again
    // comes first. Active time is the time since the page loaded.
    const nowMs = Date.now();
    const paused = previewState.pausedUntilMs !== null && nowMs < previewState.pausedUntilMs;
    const counting = !paused && previewState.pet.focus === null;
    const now = localNow();
    const nowMinute = minuteOf(now);
    const wrapped = previewState.wrappedUntil;
    const { activeFrom, activeUntil } = previewState.prefs;
    const start = wrapped !== null && now < wrapped ? minuteOf(wrapped) : shiftIntoBreakHours(activeFrom, activeUntil, nowMinute);
    const offset = Math.max(0, (start - nowMinute) * 60 - new Date(nowMs).getSeconds());
    const active = offset > 0 ? 0 : Math.floor((nowMs - previewState.loadedAt) / 1000);
    return previewState.nudges.map((n) => {
      let nextInMinutes: number | null = null;
      if (n.enabled && counting) {
        const remaining = offset + n.intervalMinutes * 60 - (active % (n.intervalMinutes * 60));
        nextInMinutes = remaining <= 0 ? 0 : Math.ceil(remaining / 60);
      }
      return { kind: n.kind, enabled: n.enabled, intervalMinutes: n.intervalMinutes, nextInMinutes };
    });
  },
  nudge_preview: ({ kind }) => {
    emit("pet://message", { type: "nudgePreview", kind });
    return null;
  },
  nudge_less_often: ({ kind }) => {
    const setting = nudgeSetting(kind);
    if (setting) setting.intervalMinutes = Math.min(Math.ceil(Math.floor((setting.intervalMinutes * 3) / 2) / 15) * 15, 525_600);
    changed("nudges");
  },
  nudge_answer: ({ kind, choice }) => {
    if (!oneOf(choice, ["done", "later", "skip", "dismissed"])) throw new Error("unknown choice");
    const name = String(kind) as NudgeKind;
    let reply: LessOftenMessage | undefined;
    if (isDeclined(choice)) {
      previewState.missed.push({ id: newId(), kind: name, shownAt: new Date().toISOString(), choice, cleared: false, recovery: false });
      const streak = (skipStreak.get(name) ?? 0) + 1;
      skipStreak.set(name, streak >= 3 ? 0 : streak);
      if (streak >= 3) reply = { type: "lessOften", kind: name };
    } else {
      skipStreak.set(name, 0);
    }
    changed("activity");
    return reply ?? null;
  },
  nudges_missed: () =>
    openMissed()
      .filter((m) => !m.recovery && isDeclined(m.choice))
      .sort((a, b) => (a.shownAt === b.shownAt ? (a.id < b.id ? -1 : 1) : a.shownAt < b.shownAt ? 1 : -1))
      .map((m) => ({ id: m.id, kind: m.kind, shownAt: m.shownAt })),
  nudges_clear_missed: ({ ids }) => {
    const list = Array.isArray(ids) ? ids : [];
    for (const m of previewState.missed) if (list.includes(m.id) && isDeclined(m.choice)) m.cleared = true;
    changed("activity");
  },
  nudge_resolve_missed: ({ id, choice }) => {
    if (!oneOf(choice, ["done", "skip"])) throw new Error("unknown choice");
    const record = openMissed().find((m) => m.id === id && !m.recovery && m.choice === "dismissed");
    if (record) {
      record.choice = choice;
      record.cleared = true;
    }
    changed("activity");
  },
  nudge_start_missed: ({ kind, ids }) => {
    const list = Array.isArray(ids) ? ids : [];
    const pending = openMissed().filter(
      (m) => m.kind === kind && list.includes(m.id) && !m.recovery && isDeclined(m.choice),
    );
    if (pending.length === 0) throw new Error("No pending breaks to start");
    for (const m of pending) m.cleared = true;
    const recovery: Missed = { id: newId(), kind: String(kind) as NudgeKind, shownAt: new Date().toISOString(), cleared: true, recovery: true };
    previewState.missed.push(recovery);
    changed("activity");
    return recovery.id;
  },
  nudge_finish_missed: ({ id, choice }) => {
    if (!oneOf(choice, ["done", "skip", "dismissed"])) throw new Error("unknown choice");
    const record = previewState.missed.find((m) => m.id === id && m.recovery);
    if (record && record.choice === undefined) record.choice = choice;
    changed("activity");
  },
  focus_start: ({ minutes }) => startFocus(minutes, null),
  focus_stop: () => {
    closeFocus(new Date().toISOString());
    previewState.focus = null;
    setPetState({ focus: null });
    changed("activity");
  },
  dnd_set: ({ on }) => {
    setPetState({ dnd: on === true, meeting: on === true });
    changed("quiet");
    return null;
  },
  nudges_pause: ({ minutes }) => {
    const m = Number(minutes) || 0;
    if (m > 1440) throw "pause is at most a day";
    previewState.pausedUntilMs = m > 0 ? Date.now() + m * 60_000 : null;
    setPetState({ nudgesPausedUntilMs: previewState.pausedUntilMs });
    changed("quiet");
    return quietRecord();
  },
  quiet_get: () => quietRecord(),
  day_end_answer: ({ choice }) => {
    if (!oneOf(choice, ["wrap", "later", "resume", "dismissed"])) throw "unknown choice";
    if (choice === "wrap") {
      // The next start of the active hours: today when it is still ahead.
      const from = String(previewState.prefs.activeFrom ?? "08:00");
      const now = new Date();
      const hhmm = localDateTime(now).slice(11);
      const day = from > hhmm ? localDay(now) : nextDay(localDay(now));
      previewState.wrappedUntil = `${day}T${from}`;
      setPetState({ resting: true });
    } else if (choice === "resume") {
      previewState.wrappedUntil = null;
      setPetState({ resting: false });
    }
    changed("quiet");
  },
  pet_state: () => clone(previewState.pet),
  pet_ready: () => clone(previewState.pet),
  day_summary: () => daySummary(),
  report: ({ days }) => report(days),
  counter_bump: ({ name }) => {
    work.counter(name);
  },

  // Pet window and shell
  pet_fit: (args) => petWindow.pet_fit(args),
  pet_cursor: (args) => petWindow.pet_cursor(args),
  pet_show: () => petWindow.pet_show(),
  pet_hide: () => petWindow.pet_hide(),
  // The preview page plays its own copies of the clips and tones; these answer
  // as the native side does, through the same gates, without a sound output.
  voice_play: ({ clip, kind }) => {
    const k = voiceKind(kind);
    if (!voiceGateOpen(k)) return false;
    if (!isVoiceClip(String(clip))) throw "unknown Nilo voice";
    const now = Date.now();
    if (k === "reaction" && now - previewState.lastClipAt < REACTION_GAP_MS) return false;
    previewState.lastClipAt = now;
    return true;
  },
  voice_stop: () => undefined,
  ui_sound: ({ sound }) => {
    if (!soundGateOpen()) return false;
    if (!Object.prototype.hasOwnProperty.call(toneTable, String(sound))) throw "unknown sound";
    return true;
  },
  pet_walk: (args) => petWindow.pet_walk(args),
  pet_settle: () => petWindow.pet_settle(),
  pet_motion: (args) => petWindow.pet_motion(args),
  pet_bounds: (args) => petWindow.pet_bounds(args),
  pet_motion_stop: (args) => petWindow.pet_motion_stop(args),
  settings_open: () => {
    openWindow("/settings.html#breaks", "nilo-workspace");
  },
  work_open: () => {
    openWindow("/settings.html#today", "nilo-workspace");
  },
  workspace_open: ({ page }) => {
    // The eight pages the native command takes; "general" only through its shortcut.
    const pages = ["today", "tasks", "projects", "notes", "review", "reminders", "report", "breaks"];
    if (typeof page !== "string" || !pages.includes(page)) throw "Unknown page";
    openWindow(`/settings.html#${page}`, "nilo-workspace");
  },
  app_version: () => VERSION,
  // The preview stands for the Linux program.
  app_platform: () => "linux",
  update_check_now: () => ({ status: "current", version: null }),
  update_open: () => {
    openWindow(`https://${UPDATE_HOST}/download`, "_blank");
  },
  feedback_open_email: ({ kind, message }) => {
    if (kind !== "problem" && kind !== "idea" && kind !== "other") {
      const words = "`problem`, `idea`, `other`";
      const reason =
        typeof kind === "string"
          ? `unknown word ${quoted(kind)}, expected one of ${words}`
          : `expected one of ${words}, found ${describeValue(kind)}`;
      throw `invalid args \`kind\` for command \`feedback_open_email\`: ${reason}`;
    }
    const made = feedbackLink(kind, String(message ?? ""), VERSION);
    if ("error" in made) throw made.error;
    openWindow(made.link, "_self");
  },
  data_export: () => "Documents\\Quillmate export (browser preview).json",
  data_delete_all: () => {
    previewState.profile = { ...startProfile };
    previewState.missed = [];
    previewState.reminders = [];
    previewState.focus = null;
    previewState.focusLog = [];
    dueCheck();
    work.reset();
    notes.reset();
    setPetState({ focus: null });
    changed("all");
  },
} satisfies Handlers;

/** The first UTF-16 unit of a text that is half of no pair, written as JSON escapes it. */
function loneSurrogate(text: string): string | null {
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit < 0xd800 || unit > 0xdfff) continue;
    const next = text.charCodeAt(i + 1);
    if (unit <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) {
      i++;
      continue;
    }
    return `\\u${unit.toString(16).padStart(4, "0")}`;
  }
  return null;
}

/** The first lone surrogate of a value, its keys included, in the order JSON text writes them. */
function loneSurrogateIn(value: unknown): string | null {
  if (typeof value === "string") return loneSurrogate(value);
  if (Array.isArray(value)) {
    for (const item of value) {
      const found = loneSurrogateIn(item);
      if (found) return found;
    }
    return null;
  }
  if (value && typeof value === "object") {
    for (const [key, item] of Object.entries(value)) {
      const found = loneSurrogate(key) ?? loneSurrogateIn(item);
      if (found) return found;
    }
  }
  return null;
}

/**
 * The desktop program receives arguments as JSON text, and a string holding
 * half of a surrogate pair (one cut inside an emoji) is no JSON it can read:
 * it refuses the call naming the argument, and so does the preview.
 */
function unreadableArguments(command: string, args: Args): string | null {
  for (const [key, value] of Object.entries(args ?? {})) {
    const inKey = loneSurrogate(key);
    if (inKey) return `command ${callerName(command)} arguments are not valid JSON: lone surrogate \`${inKey}\` in a string`;
    const inValue = loneSurrogateIn(value);
    if (inValue) return `invalid args \`${callerName(key)}\` for command \`${callerName(command)}\`: lone surrogate \`${inValue}\` in a string`;
  }
  return null;
}

/** Answers one command, or hands it to the opener's backend when this window has one to use. */
export async function mockInvoke(command: string, args: Args = {}): Promise<unknown> {
  const opener = openerBackendWindow();
  if (opener?.__quillmateMock) return opener.__quillmateMock(command, args);
  const handler: ((args: Args) => unknown) | undefined = Object.prototype.hasOwnProperty.call(handlers, command)
    ? (handlers as Handlers)[command as CommandName]
    : undefined;
  if (!handler) throw `unknown command ${callerName(command)}`;
  const unreadable = unreadableArguments(command, args);
  if (unreadable) throw unreadable;
  return handler(args ?? {});
}

/** Simulates the end of a call: reminders waiting for it come now. */
function callEnded(): void {
  const now = localNow();
  for (const r of liveReminders()) {
    if (r.status === "active" && r.afterCall && r.nextDue && !r.snoozedUntil) {
      r.due = now;
      r.nextDue = now;
      r.afterCall = false;
    }
  }
  dueCheck();
  changed("reminders");
}

host.__quillmateMock = mockInvoke;
host.quillmate = {
  send: (message: unknown) => emit("pet://message", message),
  state: (patch: Partial<typeof previewState.pet>) => setPetState(patch),
  callEnded,
};

if (typeof window !== "undefined") {
  window.addEventListener("storage", (event) => {
    if (event.key !== LANGUAGE_KEY) return;
    previewState.prefs.language = event.newValue === "hinglish" ? "hinglish" : "en";
    changed("prefs");
  });
}

