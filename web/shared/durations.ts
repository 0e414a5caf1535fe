// Lengths of time as the pages write them and read them back from a field.
import { getLanguage, rememberRendering, translate } from "./i18n";

export type DurationUnit = "minutes" | "hours" | "days";

export const unitMinutes: Readonly<Record<DurationUnit, number>> = { minutes: 1, hours: 60, days: 1440 };

const hinglishUnit = { day: "din", hour: "ghante", minute: "minute" } as const;

function render(minutes: number): string {
  const m = Math.round(minutes);
  let count: number;
  let unit: keyof typeof hinglishUnit;
  if (m !== 0 && m % 1440 === 0) [count, unit] = [m / 1440, "day"];
  else if (m >= 60 && m % 30 === 0) [count, unit] = [m / 60, "hour"];
  else [count, unit] = [m, "minute"];
  if (getLanguage() === "hinglish") return `${count} ${hinglishUnit[unit]}`;
  return `${count} ${unit}${count === 1 ? "" : "s"}`;
}

/** "45 minutes", "1.5 hours", "2 days"; re-rendered after a language change. */
export function minutesText(minutes: number): string {
  return rememberRendering(render(minutes), () => render(minutes));
}

/**
 * The number and unit a duration field shows: the largest offered unit in which the
 * minutes are a whole number of at least 1 (hours also in halves), else plain minutes.
 */
export function durationFieldValue(minutes: number, units: readonly DurationUnit[]): { value: number; unit: DurationUnit } {
  for (const unit of ["days", "hours", "minutes"] as const) {
    if (!units.includes(unit)) continue;
    const value = minutes / unitMinutes[unit];
    const step = unit === "hours" ? 0.5 : 1;
    if (value >= 1 && Number.isInteger(value / step)) return { value, unit };
  }
  return { value: minutes, unit: units.includes("minutes") ? "minutes" : (units[0] ?? "minutes") };
}

/** A typed number: trimmed, its first comma a decimal point; NaN when it is not one. */
export function readNumber(text: string): number {
  const trimmed = text.trim().replace(",", ".");
  return /^[+-]?(\d+\.?\d*|\.\d+)$/.test(trimmed) ? Number(trimmed) : Number.NaN;
}

export type FieldReading<T extends string> = { [K in T]: number } | { error: string };

/** Reads a duration typed in a unit, within min to max minutes. */
export function parseDurationInput(text: string, unit: DurationUnit, min: number, max: number): FieldReading<"minutes"> {
  const range = translate("Choose from {0} to {1}.", [minutesText(min), minutesText(max)]);
  const n = readNumber(text);
  if (!Number.isFinite(n) || n <= 0) return { error: translate("Type a number. {0}", [range]) };
  const minutes = Math.round(n * unitMinutes[unit]);
  if (minutes < min || minutes > max) return { error: range };
  return { minutes };
}

/** An instant's local time of day in the user's locale: numeric hour, two-digit minute. */
export function clockTimeText(ms: number): string {
  return new Date(ms).toLocaleTimeString([], { hour: "numeric", minute: "2-digit" });
}
