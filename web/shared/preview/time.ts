// Local times as the preview backend writes them: floating laptop-clock texts.

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

/** "YYYY-MM-DD" of the local calendar day of a moment. */
export function localDay(at: Date): string {
  return `${pad(at.getFullYear(), 4)}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`;
}

/** "YYYY-MM-DDTHH:MM" of a moment on the local clock. */
export function localDateTime(at: Date): string {
  return `${localDay(at)}T${pad(at.getHours())}:${pad(at.getMinutes())}`;
}

export function localNow(): string {
  return localDateTime(new Date());
}

export function localAfterMinutes(minutes: number): string {
  return localDateTime(new Date(Date.now() + minutes * 60_000));
}

/** The moment a floating local date-time stands for on this laptop's clock. */
export function localDateTimeToMs(text: string): number {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(text);
  if (!m) return Number.NaN;
  return new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), Number(m[4]), Number(m[5])).getTime();
}

/** The local day after a "YYYY-MM-DD" day. */
export function nextDay(day: string): string {
  const [y, m, d] = day.split("-").map(Number);
  return localDay(new Date(y, m - 1, d + 1, 12));
}

/** The work day runs from 04:00, so a late evening still counts for the day before. */
export function businessDay(now = Date.now()): string {
  return localDay(new Date(now - 4 * 3_600_000));
}
