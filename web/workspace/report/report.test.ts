import { describe, expect, it } from "vitest";
import { barPath, chartGeometry, tooltipLeft } from "./chart";
import { compactMinutesText, shareText } from "./reportText";

const days = (done: number[]) => done.map((breaksDone) => ({ breaksDone }));

describe("breaks chart geometry", () => {
  it.each([
    [[9, 2, 0], [0, 3, 6, 9, 12]],
    [[4, 1], [0, 1, 2, 3, 4]],
    [[0, 0], [0, 1, 2, 3, 4]],
    [[17], [0, 5, 10, 15, 20]],
  ])("the busiest day %j gives the axis %j", (done, axis) => {
    expect(chartGeometry(days(done), false).grid.map((g) => g.value)).toEqual(axis);
  });

  it("draws the base line solid and the others dashed, top to bottom of the plot", () => {
    const g = chartGeometry(days([1, 2, 3]), false);
    expect(g.grid.map((l) => [l.y, l.dashed])).toEqual([
      [140, false],
      [106.5, true],
      [73, true],
      [39.5, true],
      [6, true],
    ]);
  });

  it("labels every fifth day of 30 in the small form, then Today at the right end of its bar", () => {
    const g = chartGeometry(days(Array(30).fill(1)), false);
    expect(g.labels.map((l) => (l.today ? "Today" : l.index))).toEqual([0, 5, 10, 15, 20, 25, "Today"]);
    const last = g.bars[29];
    expect(g.labels.at(-1)).toMatchObject({ anchor: "end", x: last.x + last.width });
    expect(g.labels[0]).toMatchObject({ anchor: "middle", dayOfMonth: true });
  });

  it.each([
    // 28 days: index 25 has only 2 days after it, so it gives way to Today.
    [28, false, [0, 5, 10, 15, 20, "Today"]],
    [7, false, [0, 1, 2, 3, 4, 5, "Today"]],
    // Large and dense: every day, but not the one right before Today.
    [12, true, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, "Today"]],
  ])("%d days (large %s) are labelled at %j", (n, large, expected) => {
    expect(chartGeometry(days(Array(n).fill(0)), large).labels.map((l) => (l.today ? "Today" : l.index))).toEqual(expected);
  });

  it("sizes bars by form and day count", () => {
    expect(chartGeometry(days(Array(7).fill(1)), false).barWidth).toBe(28);
    expect(chartGeometry(days(Array(30).fill(1)), false).barWidth).toBeCloseTo(536 / 30 - 2);
    expect(chartGeometry(days(Array(90).fill(1)), false).barWidth).toBe(4);
    expect(chartGeometry(days(Array(30).fill(1)), true).barWidth).toBeCloseTo(966 / 30 - 8);
  });

  it("rounds a bar's top corners, never more than the bar is high", () => {
    expect(barPath(10, 20, 28, 50, 4)).toBe("M10,70 L10,24 A4,4 0 0 1 14,20 L34,20 A4,4 0 0 1 38,24 L38,70 Z");
    expect(barPath(0, 0, 10, 2, 6)).toBe("M0,2 L0,2 A2,2 0 0 1 2,0 L8,0 A2,2 0 0 1 10,2 L10,2 Z");
    const g = chartGeometry(days([0, 3]), false);
    expect(g.bars[0].path).toBeNull();
    expect(g.bars[1].height).toBeCloseTo((134 * 3) / 4);
  });

  it("keeps the tooltip inside the chart", () => {
    expect([tooltipLeft(20, false), tooltipLeft(300, false), tooltipLeft(550, false), tooltipLeft(990, true)]).toEqual([0, 230, 410, 810]);
  });
});

describe("report texts", () => {
  it.each([
    [0, "0 min"],
    [45, "45 min"],
    [60, "1 h"],
    [125, "2 h 5 min"],
    [600, "10 h"],
  ])("%d minutes read %s", (m, text) => {
    expect(compactMinutesText(m)).toBe(text);
  });

  it.each([
    [3, 4, "75%"],
    [0, 4, "0%"],
    [1, 3, "33%"],
    [2, 3, "67%"],
    [0, 0, "–"],
  ])("%d of %d is %s", (part, whole, text) => {
    expect(shareText(part, whole)).toBe(text);
  });
});
