// The day as the work pages count it. A business day starts at 04:00 local
// time, so work done after midnight still belongs to the evening before; every
// helper reads the laptop's local clock.
import { formatDate, getLanguage } from "./i18n";
import type { Prefs } from "./records";

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

/** The local date as "YYYY-MM-DD". */
export function dayKey(date: Date = new Date()): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** The business day: the local date four hours earlier. */
export function businessDayKey(date: Date = new Date()): string {
  const shifted = new Date(date.getTime());
  shifted.setHours(shifted.getHours() - 4);
  return dayKey(shifted);
}

/** Milliseconds until the next 04:00, with 100 ms to spare so the new day has surely begun. */
export function msUntilDayStart(date: Date = new Date()): number {
  const start = new Date(date.getFullYear(), date.getMonth(), date.getDate(), 4, 0, 0, 0);
  if (start.getTime() <= date.getTime()) start.setDate(start.getDate() + 1);
  return Math.max(1, start.getTime() - date.getTime() + 100);
}

/** A "YYYY-MM-DD" day at local noon (noon never falls into a clock change). */
export function dayAtNoon(day: string): Date {
  const [y, m, d] = day.split("-").map(Number);
  return new Date(y, (m || 1) - 1, d || 1, 12);
}

// Building a date format is slow next to using one; a list of 50 tasks asks for
// the same few days again and again, so each label is made once per language.
const labels = new Map<string, string>();

/** A day's text in the current language, made once and then reused. */
export function cachedDayText(kind: string, day: string, make: () => string): string {
  const key = `${getLanguage()}|${kind}|${day}`;
  let text = labels.get(key);
  if (text === undefined) {
    if (labels.size >= 1000) labels.clear();
    text = make();
    labels.set(key, text);
  }
  return text;
}

/** "Mar 5": the short month and the day number. */
export function shortDayLabel(day: string): string {
  return cachedDayText("short", day, () => formatDate(dayAtNoon(day), { month: "short", day: "numeric" }));
}

export type DayPeriod = "morning" | "afternoon" | "evening";

export function dayPeriod(hour: number): DayPeriod {
  if (hour < 4) return "evening";
  if (hour < 12) return "morning";
  if (hour < 17) return "afternoon";
  return "evening";
}

/** "HH:MM" as minutes since midnight; NaN for anything else. */
export function clockMinutes(text: string): number {
  const m = /^(\d{1,2}):(\d{2})$/.exec(text ?? "");
  return m ? Number(m[1]) * 60 + Number(m[2]) : Number.NaN;
}

export type WorkHoursPrefs = Pick<Prefs, "workHours" | "workFrom" | "workUntil" | "workDays">;

/** Whether the day is ready to be closed: 15 minutes before work ends, else from 17:00. */
export function isEvening(date: Date, prefs: Partial<WorkHoursPrefs> | null | undefined): boolean {
  const hour = date.getHours();
  if (hour < 4) return true;
  if (prefs?.workHours === true && Array.isArray(prefs.workDays) && prefs.workDays.includes(date.getDay())) {
    const from = clockMinutes(prefs.workFrom ?? "");
    const until = clockMinutes(prefs.workUntil ?? "");
    if (from < until) return hour * 60 + date.getMinutes() >= until - 15;
  }
  return dayPeriod(hour) === "evening";
}

export type DayPhaseName = "plan" | "do" | "wrap" | "done";
export type DayPhase = { phase: DayPhaseName; allDone: boolean; evening: boolean };

export function dayPhase(
  { todayTotal, done, reviewed }: { todayTotal: number; done: number; reviewed: boolean },
  evening: boolean,
): DayPhase {
  const allDone = todayTotal > 0 && done === todayTotal;
  const phase: DayPhaseName = evening ? (reviewed ? "done" : "wrap") : todayTotal > 0 ? "do" : "plan";
  return { phase, allDone, evening };
}
