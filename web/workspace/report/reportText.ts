import { cachedDayText, dayAtNoon, formatDate } from "../../shared";

/** "75%", or "–" when there is nothing to share. */
export function shareText(part: number, whole: number): string {
  return whole === 0 ? "–" : `${Math.round((part / whole) * 100)}%`;
}

/** "45 min", "1 h", "2 h 5 min"; the units stay as written in every language. */
export function compactMinutesText(m: number): string {
  if (m < 60) return `${m} min`;
  const h = Math.floor(m / 60);
  const r = m % 60;
  return r === 0 ? `${h} h` : `${h} h ${r} min`;
}

/** "Thursday, 5 Mar" in the user's own order. */
export function longDayLabel(day: string): string {
  return cachedDayText("long", day, () => formatDate(dayAtNoon(day), { weekday: "long", day: "numeric", month: "short" }));
}

export function weekdayLabel(day: string): string {
  return cachedDayText("weekday", day, () => formatDate(dayAtNoon(day), { weekday: "short" }));
}
