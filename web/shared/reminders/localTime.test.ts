import { describe, expect, it } from "vitest";

process.env.TZ = "Asia/Kolkata";

import { civilFromDays, daysFromCivil, formatMinute, fromLocalMinute, minuteOfDate, toLocalMinute } from "./localTime";

describe("local date-times", () => {
  it("turns dates into local minute texts and back", () => {
    const rows: Array<[Date, string]> = [
      [new Date(2025, 0, 5, 7, 3), "2025-01-05T07:03"],
      [new Date(2024, 1, 29, 23, 59), "2024-02-29T23:59"],
      [new Date(1970, 0, 1, 0, 0), "1970-01-01T00:00"],
      [new Date(9999, 11, 31, 12, 0), "9999-12-31T12:00"],
    ];
    for (const [date, text] of rows) {
      expect(toLocalMinute(date)).toBe(text);
      expect(fromLocalMinute(text).getTime()).toBe(date.getTime());
      expect(formatMinute(minuteOfDate(date))).toBe(text);
    }
    // The local fields count, not UTC ones: 00:10 here is still the day before in UTC.
    expect(toLocalMinute(new Date(Date.UTC(2025, 0, 4, 18, 40)))).toBe("2025-01-05T00:10");
  });

  it("counts days on the proleptic Gregorian calendar", () => {
    const rows: Array<[number, number, number, number]> = [
      [1970, 1, 1, 0],
      [2000, 3, 1, 11017],
      [1969, 12, 31, -1],
      [2025, 1, 6, 20094],
    ];
    for (const [y, m, d, days] of rows) {
      expect(daysFromCivil(y, m, d)).toBe(days);
      expect(civilFromDays(days)).toEqual({ year: y, month: m, day: d });
    }
    expect(formatMinute(daysFromCivil(2025, 1, 6) * 1440 + 24 * 60)).toBe("2025-01-07T00:00");
  });
});
