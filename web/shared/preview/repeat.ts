// Repeat rules as the native side steps them: on wall-clock minutes since 1970,
// so the preview's next times are the desktop's.
import { civilFromDays, daysFromCivil, formatMinute, monthLength, weekdayOfDays } from "../reminders/localTime";
import type { RepeatRule } from "../records";

const LAST_MINUTE = daysFromCivil(9999, 12, 31) * 1440 + 23 * 60 + 59;

/** Minutes since 1970 of "YYYY-MM-DDTHH:MM"; NaN when the text is not one. */
export function minuteOf(text: string): number {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(text);
  if (!m) return Number.NaN;
  const [y, mo, d, h, mi] = m.slice(1).map(Number);
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > monthLength(y, mo) || h > 23 || mi > 59) return Number.NaN;
  return daysFromCivil(y, mo, d) * 1440 + h * 60 + mi;
}

export function ruleInRange(rule: RepeatRule): boolean {
  switch (rule.freq) {
    case "daily":
    case "weekdays":
      return true;
    case "weekly":
      return Number.isInteger(rule.weekday) && rule.weekday >= 0 && rule.weekday <= 6;
    case "monthly":
      return Number.isInteger(rule.day) && rule.day >= 1 && rule.day <= 31;
    case "interval":
      return Number.isInteger(rule.minutes) && rule.minutes >= 5 && rule.minutes <= 10080;
    default:
      return false;
  }
}

function dayMatches(rule: RepeatRule, day: number): boolean {
  const weekday = weekdayOfDays(day);
  switch (rule.freq) {
    case "daily":
      return true;
    case "weekdays":
      return weekday >= 1 && weekday <= 5;
    case "weekly":
      return weekday === rule.weekday;
    case "monthly": {
      const { year, month, day: d } = civilFromDays(day);
      return d === Math.min(rule.day, monthLength(year, month));
    }
    default:
      return false;
  }
}

/** The rule's first occurrence strictly after `from`, in minutes; null past year 9999. */
export function repeatNext(rule: RepeatRule, anchor: number, from: number): number | null {
  if (rule.freq === "interval") {
    const n = rule.minutes;
    const next = from < anchor ? anchor : anchor + n * (Math.floor((from - anchor) / n) + 1);
    return next > LAST_MINUTE ? null : next;
  }
  const anchorDay = Math.floor(anchor / 1440);
  const timeOfDay = anchor - anchorDay * 1440;
  const start = Math.max(anchorDay, Math.floor(from / 1440));
  for (let i = 0; i < 400; i++) {
    const day = start + i;
    if (day * 1440 > LAST_MINUTE) return null;
    if (!dayMatches(rule, day)) continue;
    const candidate = day * 1440 + timeOfDay;
    if (candidate > from) return candidate;
  }
  return null;
}

function clockOf(text: string): number {
  const m = /^(\d{2}):(\d{2})$/.exec(text);
  return m && Number(m[1]) < 24 && Number(m[2]) < 60 ? Number(m[1]) * 60 + Number(m[2]) : 0;
}

/** The minute itself inside the break hours, else the next start of them. */
export function shiftIntoBreakHours(activeFrom: string, activeUntil: string, minute: number): number {
  const start = clockOf(activeFrom);
  const end = clockOf(activeUntil);
  const day = Math.floor(minute / 1440);
  const t = minute - day * 1440;
  const inside = start < end ? start <= t && t < end : t >= start || t < end;
  if (inside) return minute;
  return start > t ? day * 1440 + start : (day + 1) * 1440 + start;
}

/** The next time a reminder is due from now, or the sentence the native side refuses it with. */
export function reminderNextDue(
  hours: { activeFrom: string; activeUntil: string },
  now: string,
  due: string,
  rule: RepeatRule | null,
): string {
  const n = minuteOf(now);
  const d = minuteOf(due);
  const ahead = n < d;
  if (!rule) {
    if (!ahead) throw "that time has already passed";
    return due;
  }
  if (!ruleInRange(rule)) throw "repeat rule out of range";
  const next = ahead ? repeatNext(rule, d, d - 1) : repeatNext(rule, d, n);
  if (next === null) throw "that time has already passed";
  // Repeats under a day wait for the break hours.
  const kept = rule.freq === "interval" && rule.minutes < 1440 ? shiftIntoBreakHours(hours.activeFrom, hours.activeUntil, next) : next;
  if (kept > LAST_MINUTE) throw "that time has already passed";
  return formatMinute(kept);
}
