import { describe, expect, it } from "vitest";
import { clockBefore, toggleWorkDay } from "./HoursPage";

describe("working hours", () => {
  it.each([
    [[1, 2, 3, 4, 5], 0, [0, 1, 2, 3, 4, 5]],
    [[1, 2, 3, 4, 5], 3, [1, 2, 4, 5]],
    [[], 6, [6]],
    [[0, 6], 3, [0, 3, 6]],
  ])("%j pressing %d gives %j", (days, day, after) => {
    expect(toggleWorkDay(days, day)).toEqual(after);
  });

  it.each([
    ["18:00", "5:45 PM"],
    ["00:10", "11:55 PM"],
    ["12:15", "12:00 PM"],
  ])("15 minutes before %s is %s", (until, at) => {
    expect(clockBefore(until, 15)).toBe(at);
  });
});
