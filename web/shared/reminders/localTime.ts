// Floating local date-times ("YYYY-MM-DDTHH:MM", no zone) and the arithmetic the
// parser does on them. Day arithmetic runs on whole minutes since 1970-01-01T00:00
// of the wall clock, so a daylight-saving change never shifts a reminder's hour and
// a time past 23:59 always lands on the next day instead of producing "T24:00".

export const MINUTES_PER_DAY = 1440;

/** Days since 1970-01-01 of a proleptic Gregorian date (month 1 to 12). */
export function daysFromCivil(year: number, month: number, day: number): number {
  const y = month <= 2 ? year - 1 : year;
  const era = Math.floor(y / 400);
  const yoe = y - era * 400;
  const mp = (month + 9) % 12;
  const doy = Math.floor((153 * mp + 2) / 5) + day - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}

export interface CivilDate {
  year: number;
  month: number; // 1 to 12
  day: number;
}

export function civilFromDays(days: number): CivilDate {
  const z = days + 719468;
  const era = Math.floor(z / 146097);
  const doe = z - era * 146097;
  const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365);
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
  const mp = Math.floor((5 * doy + 2) / 153);
  const day = doy - Math.floor((153 * mp + 2) / 5) + 1;
  const month = mp < 10 ? mp + 3 : mp - 9;
  return { year: yoe + era * 400 + (month <= 2 ? 1 : 0), month, day };
}

/** 0 = Sunday ... 6 = Saturday (1970-01-01 was a Thursday). */
export function weekdayOfDays(days: number): number {
  return (((days + 4) % 7) + 7) % 7;
}

export function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

export function monthLength(year: number, month: number): number {
  if (month === 2) return isLeapYear(year) ? 29 : 28;
  return month === 4 || month === 6 || month === 9 || month === 11 ? 30 : 31;
}

/** The date's wall-clock fields as minutes since 1970-01-01T00:00. */
export function minuteOfDate(date: Date): number {
  return (
    daysFromCivil(date.getFullYear(), date.getMonth() + 1, date.getDate()) * MINUTES_PER_DAY +
    date.getHours() * 60 +
    date.getMinutes()
  );
}

const pad2 = (n: number): string => (n < 10 ? "0" : "") + n;

function pad4(n: number): string {
  const s = String(n);
  return s.length >= 4 ? s : "0000".slice(s.length) + s;
}

/** "YYYY-MM-DDTHH:MM" of a wall-clock minute count. */
export function formatMinute(minutes: number): string {
  const days = Math.floor(minutes / MINUTES_PER_DAY);
  const rest = minutes - days * MINUTES_PER_DAY;
  const { year, month, day } = civilFromDays(days);
  return `${pad4(year)}-${pad2(month)}-${pad2(day)}T${pad2(Math.floor(rest / 60))}:${pad2(rest % 60)}`;
}

/** "YYYY-MM-DDTHH:MM" of the date's local fields. */
export function toLocalMinute(date: Date): string {
  return (
    `${pad4(date.getFullYear())}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}` +
    `T${pad2(date.getHours())}:${pad2(date.getMinutes())}`
  );
}

/** The local date-time of a "YYYY-MM-DDTHH:MM" text; the text is not checked. */
export function fromLocalMinute(text: string): Date {
  const [y, mo, d, h, mi] = text.split(/[T:-]/).map(Number);
  const date = new Date(y, (mo ?? 1) - 1, d ?? 1, h ?? 0, mi ?? 0, 0, 0);
  // The Date constructor reads years 0 to 99 as 1900 to 1999.
  if (y >= 0 && y < 100) date.setFullYear(y);
  return date;
}

/** "7:05 AM", "12:30 PM"; midnight and noon show as 12. */
export function formatClockTime(date: Date): string {
  return clockText(date.getHours(), date.getMinutes());
}

export function clockText(hour: number, minute: number): string {
  const h12 = hour % 12 === 0 ? 12 : hour % 12;
  return `${h12}:${pad2(minute)} ${hour < 12 ? "AM" : "PM"}`;
}
