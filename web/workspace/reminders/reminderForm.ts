// What the reminder form and list work out, apart from how they look.
import { reminderEffectiveTime, type Reminder, type RepeatRule } from "../../shared";
import { describeAfterCall, describeDue, describeRepeat, fromLocalMinute, toLocalMinute } from "../../shared/reminders";
import { translate } from "../../shared";

export const repeatChoices = ["none", "daily", "weekdays", "weekly", "monthly", "interval"] as const;
export type RepeatChoice = (typeof repeatChoices)[number];

export const DEFAULT_INTERVAL = 60;
export const MIN_INTERVAL = 5;
export const MAX_INTERVAL = 10_080;

/** The rule a choice sends for a due time; weekly and monthly take the due's day. */
export function ruleFor(choice: RepeatChoice, due: string, intervalMinutes: number): RepeatRule | null {
  switch (choice) {
    case "none":
      return null;
    case "daily":
      return { freq: "daily" };
    case "weekdays":
      return { freq: "weekdays" };
    case "weekly":
      return { freq: "weekly", weekday: fromLocalMinute(due).getDay() };
    case "monthly":
      return { freq: "monthly", day: fromLocalMinute(due).getDate() };
    case "interval":
      return { freq: "interval", minutes: intervalMinutes };
  }
}

/** Whether a date field's value is a day the program can keep: a real date in the years 1970 to 9999. */
export function dateInRange(date: string): boolean {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!m) return false;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (year < 1970 || year > 9999 || month < 1 || month > 12) return false;
  // Day 0 of the next month is the last day of this one, in the date's own year.
  const daysInMonth = new Date(year, month, 0).getDate();
  return day >= 1 && day <= daysInMonth;
}

/** The start of the next full hour, as a local minute text. */
export function nextFullHour(now: Date): string {
  const next = new Date(now.getTime());
  next.setHours(next.getHours() + 1, 0, 0, 0);
  return toLocalMinute(next);
}

/** Reminders by their effective time, those without one first; equal keys keep their order. */
export function sortReminders(list: readonly Reminder[]): Reminder[] {
  const keyed = list.map((r, i) => ({ r, i, at: reminderEffectiveTime(r) }));
  keyed.sort((a, b) => {
    if (a.at === b.at) return a.i - b.i;
    if (a.at === null) return -1;
    if (b.at === null) return 1;
    return a.at < b.at ? -1 : 1;
  });
  return keyed.map((k) => k.r);
}

/** The muted line under a reminder: when, how it repeats, whether it is snoozed. */
export function reminderLine(r: Reminder, now: Date): string {
  const at = reminderEffectiveTime(r);
  let line = at === null ? translate("Due now") : r.afterCall ? describeAfterCall(at, now) : describeDue(at, now);
  if (r.repeat) line += ` · ${describeRepeat(r.repeat, r.due)}`;
  if (r.snoozedUntil) line += translate(" · snoozed");
  return line;
}

/**
 * The time an edit starts from. A repeating reminder shows its next time, never a
 * snooze: the time saved becomes the rule's anchor, so saving a text change must
 * not move every later occurrence to the snooze's time.
 */
export function editDue(r: Reminder): string {
  if (r.repeat && r.nextDue) return r.nextDue;
  return reminderEffectiveTime(r) ?? r.due;
}
