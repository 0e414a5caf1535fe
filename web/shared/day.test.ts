import { describe, expect, it } from "vitest";
import { businessDayKey, clockMinutes, dayKey, dayPeriod, dayPhase, isEvening, msUntilDayStart, shortDayLabel } from "./day";

const at = (text: string) => {
  const [d, t] = text.split(" ");
  const [y, mo, da] = d.split("-").map(Number);
  const [h, mi, s = "0"] = t.split(":");
  const [sec, ms = "0"] = s.split(".");
  return new Date(y, mo - 1, da, Number(h), Number(mi), Number(sec), Number(ms.padEnd(3, "0")));
};

describe("business day", () => {
  it.each([
    ["2024-03-06 03:59", "2024-03-05"],
    ["2024-03-06 04:00", "2024-03-06"],
    ["2024-03-01 00:30", "2024-02-29"],
    ["2025-01-01 02:00", "2024-12-31"],
    ["2024-03-06 23:59", "2024-03-06"],
  ])("%s belongs to %s", (time, day) => {
    expect(businessDayKey(at(time))).toBe(day);
  });

  it("dayKey pads year, month and day", () => {
    expect(dayKey(new Date(987, 0, 5, 12))).toBe("0987-01-05");
  });

  it.each([
    ["2024-03-06 03:59:59.900", 200],
    ["2024-03-06 04:00:00.000", 24 * 3_600_000 + 100],
    ["2024-03-06 03:00:00.000", 3_600_000 + 100],
    ["2024-03-06 12:00:00.000", 16 * 3_600_000 + 100],
  ])("msUntilDayStart at %s is %d", (time, ms) => {
    expect(msUntilDayStart(at(time))).toBe(ms);
  });

  it("shortDayLabel names the month and day", () => {
    expect(shortDayLabel("2024-03-05")).toMatch(/Mar.*5|5.*Mar/);
  });
});

describe("time of day", () => {
  it.each([
    [0, "evening"],
    [3, "evening"],
    [4, "morning"],
    [11, "morning"],
    [12, "afternoon"],
    [16, "afternoon"],
    [17, "evening"],
    [23, "evening"],
  ])("hour %d is %s", (hour, period) => {
    expect(dayPeriod(hour)).toBe(period);
  });

  it("clockMinutes reads HH:MM", () => {
    expect([clockMinutes("00:00"), clockMinutes("09:30"), clockMinutes("23:59"), clockMinutes("nine")]).toEqual([0, 570, 1439, NaN]);
  });

  const office = { workHours: true, workFrom: "09:00", workUntil: "18:00", workDays: [1, 2, 3, 4, 5] };
  // 6 March 2024 is a Wednesday, 9 March a Saturday.
  it.each([
    ["work day 17:44", "2024-03-06 17:44", office, false],
    ["work day 17:45", "2024-03-06 17:45", office, true],
    ["work day 16:59 with late hours", "2024-03-06 16:59", { ...office, workUntil: "20:00" }, false],
    ["work day 17:30 with late hours", "2024-03-06 17:30", { ...office, workUntil: "20:00" }, false],
    ["day off 17:00", "2024-03-09 17:00", office, true],
    ["day off 16:59", "2024-03-09 16:59", office, false],
    ["overnight hours 16:59", "2024-03-06 16:59", { ...office, workFrom: "22:00", workUntil: "06:00" }, false],
    ["overnight hours 17:00", "2024-03-06 17:00", { ...office, workFrom: "22:00", workUntil: "06:00" }, true],
    ["hours off 17:00", "2024-03-06 17:00", { ...office, workHours: false }, true],
    ["settings not loaded 16:00", "2024-03-06 16:00", null, false],
    ["02:00 always", "2024-03-06 02:00", office, true],
  ])("isEvening: %s", (_, time, prefs, evening) => {
    expect(isEvening(at(time), prefs)).toBe(evening);
  });

  it.each([
    [{ todayTotal: 0, done: 0, reviewed: false }, false, { phase: "plan", allDone: false }],
    [{ todayTotal: 3, done: 3, reviewed: true }, false, { phase: "do", allDone: true }],
    [{ todayTotal: 3, done: 1, reviewed: true }, true, { phase: "done", allDone: false }],
    [{ todayTotal: 3, done: 1, reviewed: false }, true, { phase: "wrap", allDone: false }],
    [{ todayTotal: 0, done: 0, reviewed: false }, true, { phase: "wrap", allDone: false }],
  ])("dayPhase(%j, %s)", (day, evening, expected) => {
    expect(dayPhase(day, evening)).toMatchObject({ ...expected, evening });
  });
});
