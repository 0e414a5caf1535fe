// Break timers and the short time phrases the pages show.
import { formatDate, getLanguage, rememberRendering, translate } from "../i18n";
import type { NudgeKind } from "../records";
import { readNumber } from "../durations";

export const breakTimerDefaults: Readonly<Record<NudgeKind, number>> = { move: 120, eyes: 20, water: 30, stretch: 60, break: 300 };
export const MIN_TIMER_SECONDS = 5;
export const MAX_TIMER_SECONDS = 3600;

/** The countdown for a set of kinds: the longest of their timers, at least 5 s. */
export function breakTimerSeconds(kinds: readonly NudgeKind[], timers: Readonly<Partial<Record<string, number>>> = {}): number {
  let seconds = MIN_TIMER_SECONDS;
  for (const kind of kinds) {
    const own = timers[kind];
    seconds = Math.max(seconds, typeof own === "number" && Number.isFinite(own) ? own : (breakTimerDefaults[kind] ?? 0));
  }
  return seconds;
}

function unitWords(count: number, word: "minute" | "second"): string {
  if (getLanguage() === "hinglish") return `${count} ${translate(word)}`;
  return `${count} ${word}${count === 1 ? "" : "s"}`;
}

/** "1 minute 30 seconds", "2 minutes", "20 seconds"; re-rendered after a language change. */
export function durationWords(seconds: number): string {
  const total = Math.max(0, Math.round(seconds));
  const render = () => {
    const m = Math.floor(total / 60);
    const s = total % 60;
    const parts: string[] = [];
    if (m > 0) parts.push(unitWords(m, "minute"));
    if (s > 0 || m === 0) parts.push(unitWords(s, "second"));
    return parts.join(" ");
  };
  return rememberRendering(render(), render);
}

const guidance: Readonly<Record<NudgeKind, string>> = {
  eyes: "Look about 6 m away for {0} and blink.",
  move: "Stand up and walk around for {0}.",
  water: "Sip your water slowly for {0}.",
  stretch: "Roll your shoulders and stretch for {0}.",
  break: "Step away from the screen for {0}.",
};

/** The countdown's sentence; a language change re-renders the duration words with it, never leaving them in the old language. */
export function breakGuidance(kinds: readonly NudgeKind[], seconds: number): string {
  const key = kinds.length === 1 ? (guidance[kinds[0]] ?? "Take your break. I'll count {0} for you.") : "Take your break. I'll count {0} for you.";
  const render = (): string => rememberRendering(translate(key, [durationWords(seconds)]), render);
  return render();
}

/** The number and unit a timer field shows: whole minutes when they divide the seconds, else seconds. */
export function timerFieldValue(seconds: number): { value: string; unit: "minutes" | "seconds" } {
  if (seconds >= 60 && seconds % 60 === 0) return { value: String(seconds / 60), unit: "minutes" };
  return { value: String(seconds), unit: "seconds" };
}

/** Reads a timer typed in minutes or seconds. */
export function parseTimerInput(text: string, unit: "minutes" | "seconds"): { seconds: number } | { error: string } {
  const range = translate("Choose from {0} to {1}.", [durationWords(MIN_TIMER_SECONDS), durationWords(MAX_TIMER_SECONDS)]);
  const n = readNumber(text);
  if (!Number.isFinite(n) || n <= 0) return { error: translate("Type a number. {0}", [range]) };
  const seconds = Math.round(unit === "minutes" ? n * 60 : n);
  if (seconds < MIN_TIMER_SECONDS || seconds > MAX_TIMER_SECONDS) return { error: range };
  return { seconds };
}

/** "9:05", "17:30": the 24-hour clock without a leading zero. */
export function clockTime(date: Date): string {
  return `${date.getHours()}:${String(date.getMinutes()).padStart(2, "0")}`;
}

function dayNumber(date: Date): number {
  return Math.round(new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime() / 86_400_000);
}

/** When something happens, said from now: "in 20 min", "in 2 h 30 min", "tomorrow at 9:00". */
export function relativeTimeText(minutes: number, now: Date = new Date()): string {
  if (minutes < 60) return translate("in {0} min", [Math.max(0, Math.round(minutes))]);
  if (minutes < 180) {
    const hours = Math.floor(minutes / 60);
    const rest = Math.round(minutes - hours * 60);
    return translate("in {0} h{1}", [hours, rest > 0 ? ` ${rest} ${translate("min")}` : ""]);
  }
  const target = new Date(now.getTime() + minutes * 60_000);
  const days = dayNumber(target) - dayNumber(now);
  if (days <= 0) return translate("at {0}", [clockTime(target)]);
  if (days === 1) return translate("tomorrow at {0}", [clockTime(target)]);
  return translate("on {0} at {1}", [formatDate(target, { weekday: "short" }), clockTime(target)]);
}

/** Whole minutes left until the next local midnight, 1 to 1440. */
export function minutesUntilMidnight(date: Date = new Date()): number {
  const midnight = new Date(date.getFullYear(), date.getMonth(), date.getDate() + 1);
  const minutes = Math.ceil((midnight.getTime() - date.getTime()) / 60_000);
  return Math.min(1440, Math.max(1, minutes));
}
