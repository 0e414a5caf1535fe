import { describe, expect, it } from "vitest";

process.env.TZ = "Asia/Kolkata";

import { dictionary } from "../dictionary";
import { setLanguage } from "../i18n";
import { describeAfterCall, describeDue, describeRepeat, ordinal } from "./phrases";
import { formatClockTime, fromLocalMinute } from "./localTime";
import type { RepeatRule, Translate } from "./types";

const fill = (text: string, args: Array<string | number>): string =>
  text.replace(/\{(\d+)\}/g, (m, i) => (Number(i) < args.length ? String(args[Number(i)]) : m));

/** Looks the English text up the way the page's translation does in Hinglish. */
const hinglish: Translate = (text, ...args) => fill(dictionary[text] ?? text, args);

const NOW = fromLocalMinute("2025-01-06T10:00"); // a Monday

describe("reminder phrases", () => {
  it("describes every repeat rule at the due's time of day", () => {
    const rows: Array<[RepeatRule, string, string]> = [
      [{ freq: "daily" }, "2025-01-06T07:00", "Every day at 7:00 AM"],
      [{ freq: "weekdays" }, "2025-01-06T09:30", "Weekdays at 9:30 AM"],
      [{ freq: "weekly", weekday: 3 }, "2025-01-08T18:00", "Every Wednesday at 6:00 PM"],
      [{ freq: "weekly", weekday: 0 }, "2025-01-12T12:00", "Every Sunday at 12:00 PM"],
      [{ freq: "monthly", day: 22 }, "2025-01-22T09:00", "Every month on the 22nd at 9:00 AM"],
      [{ freq: "interval", minutes: 2880 }, "2025-01-06T07:00", "Every other day at 7:00 AM"],
      [{ freq: "interval", minutes: 1440 }, "2025-01-06T07:00", "Every 1 days at 7:00 AM"],
      [{ freq: "interval", minutes: 4320 }, "2025-01-06T00:05", "Every 3 days at 12:05 AM"],
      [{ freq: "interval", minutes: 60 }, "2025-01-06T07:00", "Every hour"],
      [{ freq: "interval", minutes: 120 }, "2025-01-06T07:00", "Every 2 hours"],
      [{ freq: "interval", minutes: 90 }, "2025-01-06T07:00", "Every 90 minutes"],
      [{ freq: "interval", minutes: 30 }, "2025-01-06T07:00", "Every 30 minutes"],
    ];
    for (const [rule, due, want] of rows) {
      expect(describeRepeat(rule, due), JSON.stringify(rule)).toBe(want);
      expect(describeRepeat(rule, fromLocalMinute(due))).toBe(want);
    }
  });

  it("writes ordinals and clock times", () => {
    const ordinals: Array<[number, string]> = [
      [1, "1st"], [2, "2nd"], [3, "3rd"], [4, "4th"], [11, "11th"], [12, "12th"], [13, "13th"],
      [21, "21st"], [22, "22nd"], [23, "23rd"], [30, "30th"], [31, "31st"],
    ];
    for (const [n, want] of ordinals) expect(ordinal(n)).toBe(want);
    const clocks: Array<[string, string]> = [
      ["00:05", "12:05 AM"], ["00:00", "12:00 AM"], ["11:59", "11:59 AM"], ["12:00", "12:00 PM"],
      ["13:07", "1:07 PM"], ["23:59", "11:59 PM"],
    ];
    for (const [time, want] of clocks) expect(formatClockTime(fromLocalMinute(`2025-01-06T${time}`))).toBe(want);
  });

  it("describes a due time relative to now", () => {
    const rows: Array<[string, string]> = [
      ["2025-01-06T17:00", "Today, 5:00 PM"],
      ["2025-01-06T00:00", "Today, 12:00 AM"],
      ["2025-01-07T08:00", "Tomorrow, 8:00 AM"],
      ["2025-01-08T08:00", "Wednesday, 8:00 AM"],
      ["2025-01-12T08:00", "Sunday, 8:00 AM"],
      ["2025-01-13T08:00", "Mon 13 Jan, 8:00 AM"],
      ["2025-01-05T08:00", "Sun 5 Jan, 8:00 AM"],
      ["2026-02-03T19:45", "Tue 3 Feb 2026, 7:45 PM"],
    ];
    for (const [due, want] of rows) expect(describeDue(due, NOW), due).toBe(want);
    // Across the year's end the day count, not the date fields, decides.
    expect(describeDue("2026-01-01T09:00", fromLocalMinute("2025-12-31T22:00"))).toBe("Tomorrow, 9:00 AM");
  });

  it("describes an after-call reminder with its fallback time", () => {
    expect(describeAfterCall("2025-01-06T16:05", NOW)).toBe("After your call · or 4:05 PM");
    expect(describeAfterCall("2025-01-07T00:05", fromLocalMinute("2025-01-06T23:05"))).toBe(
      "After your call · or Tomorrow, 12:05 AM",
    );
  });

  it("speaks Hinglish through the translate function, with an entry for every phrase it uses", () => {
    expect(describeRepeat({ freq: "weekly", weekday: 1 }, "2025-01-06T07:00", hinglish)).toBe("Har Somvaar 7:00 AM par");
    expect(describeRepeat({ freq: "interval", minutes: 30 }, "2025-01-06T07:00", hinglish)).toBe("Har 30 minute");
    expect(describeDue("2025-01-06T17:00", NOW, hinglish)).toBe("Aaj, 5:00 PM");
    expect(describeDue("2025-01-13T08:00", NOW, hinglish)).toBe("Som 13 Jan, 8:00 AM");
    expect(describeAfterCall("2025-01-07T09:00", NOW, hinglish)).toBe("Call ke baad · ya Kal, 9:00 AM");

    const keys = new Set<string>();
    const recording: Translate = (text, ...args) => {
      keys.add(text);
      return fill(text, args);
    };
    const rules: RepeatRule[] = [
      { freq: "daily" }, { freq: "weekdays" }, { freq: "monthly", day: 5 },
      { freq: "interval", minutes: 2880 }, { freq: "interval", minutes: 4320 }, { freq: "interval", minutes: 60 },
      { freq: "interval", minutes: 180 }, { freq: "interval", minutes: 45 },
      ...[0, 1, 2, 3, 4, 5, 6].map((weekday): RepeatRule => ({ freq: "weekly", weekday })),
    ];
    for (const rule of rules) describeRepeat(rule, "2025-01-06T07:00", recording);
    for (let d = 0; d < 9; d++) {
      const due = `2025-01-${String(6 + d).padStart(2, "0")}T09:00`;
      describeDue(due, NOW, recording);
      describeAfterCall(due, NOW, recording);
    }
    expect([...keys].filter((k) => !(k in dictionary))).toEqual([]);
  });

  it("follows the page's language by default, in English and Hinglish", () => {
    setLanguage("hinglish");
    try {
      expect(describeRepeat({ freq: "daily" }, "2025-01-06T07:00")).toBe("Roz 7:00 AM par");
      expect(describeDue("2025-01-07T08:00", NOW)).toBe("Kal, 8:00 AM");
      expect(describeAfterCall("2025-01-06T16:05", NOW)).toBe("Call ke baad · ya 4:05 PM");
    } finally {
      setLanguage("en");
    }
    expect(describeDue("2025-01-07T08:00", NOW)).toBe("Tomorrow, 8:00 AM");
  });
});
