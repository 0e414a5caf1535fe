// How pages say a reminder's time and repeat rule in words. Every phrase goes
// through translation with its English text as the key; callers may pass their
// own translate function (tests, or a page that renders in a fixed language).

import { translate as sharedTranslate } from "../i18n";
import { MINUTES_PER_DAY, daysFromCivil, formatClockTime, fromLocalMinute } from "./localTime";
import type { RepeatRule, Translate } from "./types";

const defaultTranslate: Translate = (text, ...args) => sharedTranslate(text, ...args);

const WEEKDAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"] as const;
const MONTHS_SHORT = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"] as const;

const asDate = (value: Date | string): Date => (typeof value === "string" ? fromLocalMinute(value) : value);

const calendarDay = (date: Date): number => daysFromCivil(date.getFullYear(), date.getMonth() + 1, date.getDate());

/** 1st, 2nd, 3rd, 4th ... 11th, 12th, 13th ... 21st, 22nd, 23rd ... */
export function ordinal(n: number): string {
  const tens = n % 100;
  if (tens >= 11 && tens <= 13) return `${n}th`;
  switch (n % 10) {
    case 1:
      return `${n}st`;
    case 2:
      return `${n}nd`;
    case 3:
      return `${n}rd`;
    default:
      return `${n}th`;
  }
}

function weekdayName(weekday: number, t: Translate): string {
  return t(WEEKDAYS[((Math.trunc(weekday) % 7) + 7) % 7] ?? "Sunday");
}

/** A rule at the due's time of day: "Every day at 7:00 AM", "Every 2 hours". */
export function describeRepeat(rule: RepeatRule, due: Date | string, t: Translate = defaultTranslate): string {
  const time = formatClockTime(asDate(due));
  switch (rule.freq) {
    case "daily":
      return t("Every day at {0}", time);
    case "weekdays":
      return t("Weekdays at {0}", time);
    case "weekly":
      return t("Every {0} at {1}", weekdayName(rule.weekday, t), time);
    case "monthly":
      return t("Every month on the {0} at {1}", ordinal(rule.day), time);
    case "interval": {
      const minutes = rule.minutes;
      if (minutes % MINUTES_PER_DAY === 0) {
        if (minutes === 2 * MINUTES_PER_DAY) return t("Every other day at {0}", time);
        return t("Every {0} days at {1}", minutes / MINUTES_PER_DAY, time);
      }
      if (minutes % 60 === 0) return minutes === 60 ? t("Every hour") : t("Every {0} hours", minutes / 60);
      return t("Every {0} minutes", minutes);
    }
  }
}

/** "Today, 5:00 PM", "Tomorrow, ...", a weekday within the week, else "Mon 5 Jan[ 2027], ...". */
export function describeDue(due: Date | string, now: Date, t: Translate = defaultTranslate): string {
  const date = asDate(due);
  const days = calendarDay(date) - calendarDay(now);
  let day: string;
  if (days === 0) day = t("Today");
  else if (days === 1) day = t("Tomorrow");
  else if (days >= 2 && days <= 6) day = weekdayName(date.getDay(), t);
  else {
    day = `${weekdayName(date.getDay(), t).slice(0, 3)} ${date.getDate()} ${MONTHS_SHORT[date.getMonth()] ?? ""}`;
    if (date.getFullYear() !== now.getFullYear()) day += ` ${date.getFullYear()}`;
  }
  return `${day}, ${formatClockTime(date)}`;
}

/** An after-call reminder with the time it falls back to. */
export function describeAfterCall(due: Date | string, now: Date, t: Translate = defaultTranslate): string {
  const date = asDate(due);
  const fallback = calendarDay(date) === calendarDay(now) ? formatClockTime(date) : describeDue(date, now, t);
  return t("After your call · or {0}", fallback);
}
