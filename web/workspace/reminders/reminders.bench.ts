import { bench, describe } from "vitest";
import type { Reminder } from "../../shared";
import { reminderLine, sortReminders } from "./reminderForm";

// The reminders page sorts and describes the whole list on every render; 1,000
// reminders must stay well under 20 ms.
const now = new Date(2026, 2, 2, 14, 20);
const rules = [null, { freq: "daily" }, { freq: "weekdays" }, { freq: "weekly", weekday: 3 }, { freq: "monthly", day: 31 }, { freq: "interval", minutes: 90 }] as const;
const list: Reminder[] = Array.from({ length: 1000 }, (_, i) => {
  const day = String(1 + (i % 28)).padStart(2, "0");
  const time = `${String(i % 24).padStart(2, "0")}:${String((i * 7) % 60).padStart(2, "0")}`;
  return {
    id: `r${i}`,
    text: `Reminder number ${i}`,
    due: `2026-03-${day}T${time}`,
    repeat: rules[i % rules.length] ?? null,
    status: "active",
    nextDue: i % 13 === 0 ? null : `2026-04-${day}T${time}`,
    snoozedUntil: i % 5 === 0 ? `2026-03-${day}T${time}` : null,
    afterCall: i % 17 === 0,
  };
});

describe("reminders page, 1,000 reminders", () => {
  bench("sorted and described", () => {
    for (const r of sortReminders(list)) reminderLine(r, now);
  });
});
