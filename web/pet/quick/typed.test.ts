import { describe, expect, it } from "vitest";
import { classifyTyped, lowered, occurrencesText, quickReminderDue, typedPreview } from "./typed";

const now = new Date(2026, 2, 10, 10, 0);

describe("classifyTyped", () => {
  it.each([
    ["work", { kind: "work" }],
    ["  My   WORK ", { kind: "work" }],
    ["task: send the deck", { kind: "task", text: "send the deck" }],
    ["Task :   call Ravi back", { kind: "task", text: "call Ravi back" }],
    ["note: buy milk", { kind: "note", text: "buy milk", sticky: false }],
    ["Sticky: door code 4512", { kind: "note", text: "door code 4512", sticky: true }],
    ["STICKY:   wifi pass", { kind: "note", text: "wifi pass", sticky: true }],
    ["my notes", { kind: "notes" }],
    ["notes", { kind: "notes" }],
    ["focus", { kind: "focus", minutes: 25 }],
    ["focus 3", { kind: "focus", minutes: 5 }],
    ["focus for 240 minutes", { kind: "focus", minutes: 180 }],
    ["start focus 50m", { kind: "focus", minutes: 50 }],
    ["Focus for 45 min", { kind: "focus", minutes: 45 }],
    ["stop focus", { kind: "focusStop" }],
    ["cancel  focus now", { kind: "focusStop" }],
    ["turn focus off", { kind: "focusStop" }],
    ["today", { kind: "today" }],
    ["show   list", { kind: "today" }],
    ["aaj ka list", { kind: "today" }],
    ["Settings", { kind: "settings" }],
  ])("%j is a command", (text, kind) => {
    expect(classifyTyped(text, now)).toEqual(kind);
  });

  it.each([
    ["focus on the report", "noTime"],
    ["focus on the report at 3 pm", "reminder"],
    ["task:", "noTime"],
    ["settings page", "noTime"],
    ["call mom", "noTime"],
    ["call mom today", "askTime"],
    ["walk at 8 am today", "inPast"],
    ["walk at 5 pm", "reminder"],
    ["every monday", "unsure"],
  ])("%j goes to the parser: %s", (text, kind) => {
    const r = classifyTyped(text, now);
    expect(r.kind).toBe(kind);
  });

  it("hands the parser the text as typed and the default time", () => {
    const r = classifyTyped("drink water tomorrow", now, "07:30");
    expect(r.kind).toBe("reminder");
    expect(r.kind === "reminder" && r.result.due).toBe("2026-03-11T07:30");
  });
});

describe("typedPreview", () => {
  it.each([
    ["   ", null],
    ["focus 3", { text: "Focus for 5 min", sure: true }],
    ["focus for 240", { text: "Focus for 180 min", sure: true }],
    ["stop focus", { text: "Stop focus", sure: true }],
    ["list", { text: "Open today's plan", sure: true }],
    ["settings", { text: "Open Settings", sure: true }],
    ["work", { text: "Open today's workspace", sure: true }],
    ["task: a", { text: "Save task · no reminder time", sure: true }],
    ["sticky: a", { text: "Stick a note on the screen", sure: true }],
    ["note: a", { text: "Save to Notes", sure: true }],
    ["notes", { text: "Open Notes", sure: true }],
    ["walk at 5 pm", { text: "Today, 5:00 PM", sure: true }],
    ["water every hour", { text: "Every hour", sure: true }],
    ["stretch after my call", { text: "After your call · or 11:00 AM", sure: true }],
    ["gym mon wed fri at 7 am", { text: "Every Monday at 7:00 AM + 2 more", sure: true }],
    ["every monday", { text: "Every Monday at 9:00 AM?", sure: false }],
    ["call mom today", { text: "Today · what time?", sure: false }],
    ["walk at 8 am today", { text: "That time has passed today", sure: false }],
    ["call mom", { text: "No time yet · add one, like “at 5 pm”", sure: false }],
  ])("%j → %j", (text, preview) => {
    expect(typedPreview(text, now)).toEqual(preview);
  });
});

describe("reminder words", () => {
  it.each([
    ["Today, 5:00 PM", "today, 5:00 PM"],
    ["Tomorrow, 9:00 AM", "tomorrow, 9:00 AM"],
    ["Every hour", "every hour"],
    ["Weekdays at 9:00 AM", "weekdays at 9:00 AM"],
    ["After your call · or 5:00 PM", "after your call · or 5:00 PM"],
    ["Todayish", "Todayish"],
    ["Wed 18 Mar, 5:00 PM", "Wed 18 Mar, 5:00 PM"],
  ])("lowers %j to %j", (phrase, expected) => {
    expect(lowered(phrase)).toBe(expected);
  });

  const result = (also: Array<{ due: string; repeat: null }>) => ({
    kind: "reminder" as const,
    title: "Pay rent",
    due: "2026-03-10T17:00",
    repeat: null,
    confidence: 0.95,
    flags: [],
    also,
  });
  it.each([
    [[], "Today, 5:00 PM"],
    [[{ due: "2026-03-11T09:00", repeat: null }], "Today, 5:00 PM and tomorrow, 9:00 AM"],
    [
      [
        { due: "2026-03-11T09:00", repeat: null },
        { due: "2026-03-12T09:00", repeat: null },
      ],
      "Today, 5:00 PM and 2 more times",
    ],
  ])("%j further times read %j", (also, text) => {
    expect(occurrencesText(result(also), now)).toBe(text);
  });

  it.each([
    [new Date(2026, 2, 10, 10, 57), "2026-03-10T12:00"],
    [new Date(2026, 2, 10, 10, 51), "2026-03-10T11:55"],
    [new Date(2026, 2, 10, 10, 55, 40), "2026-03-10T11:55"],
    [new Date(2026, 2, 10, 23, 58), "2026-03-11T01:00"],
  ])("In 1 hour at %s is %s", (at, due) => {
    expect(quickReminderDue("hour", at)).toBe(due);
  });

  it("Tomorrow is the next day at the default time", () => {
    expect(quickReminderDue("tomorrow", new Date(2026, 2, 31, 22, 0), "08:15")).toBe("2026-04-01T08:15");
    expect(quickReminderDue("tomorrow", now, "nonsense")).toBe("2026-03-11T09:00");
  });
});
