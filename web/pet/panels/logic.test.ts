import { describe, expect, it } from "vitest";
import { startPetState, type DailySnapshot, type NudgeStatusItem, type Reminder } from "../../shared";
import { dayTile, missedGroups, reminderDeleteRequest, reminderTimeText, statusHeader } from "./logic";

const now = new Date(2026, 2, 10, 14, 0).getTime();
const status = (entries: Array<[NudgeStatusItem["kind"], number | null]>): NudgeStatusItem[] =>
  entries.map(([kind, nextInMinutes]) => ({ kind, enabled: nextInMinutes !== null, intervalMinutes: 45, nextInMinutes }));
const quiet = (q: Partial<{ dnd: boolean; pausedUntilMs: number | null }> = {}) => ({ dnd: false, pausedUntilMs: null, wrappedUntil: null, ...q });

describe("statusHeader", () => {
  it.each([
    ["focus first", status([["water", 5]]), quiet({ dnd: true }), { focus: { endsAtMs: now + 12.4 * 60_000, minutes: 25 } }, "Focus · about 12 min left", "target"],
    ["focus nearly over says 1", null, null, { focus: { endsAtMs: now + 5_000, minutes: 25 } }, "Focus · about 1 min left", "target"],
    ["quiet mode", status([["water", 5]]), quiet({ dnd: true }), {}, "Quiet mode · reminders wait as a badge", "moon"],
    ["failing quiet_get falls back to the pet", [], null, { dnd: true }, "Quiet mode · reminders wait as a badge", "moon"],
    ["quiet_get wins over the pet", status([["water", 5]]), quiet({ dnd: false }), { dnd: true }, "Next reminder: water in 5 min", "drop"],
    ["paused", status([["water", 5]]), quiet({ pausedUntilMs: new Date(2026, 2, 10, 15, 5).getTime() }), {}, "Break reminders paused until 15:05", "pause"],
    ["a past pause is over", status([["eyes", 0]]), quiet({ pausedUntilMs: now - 1 }), {}, "Next reminder: eye break · due now", "eye"],
    ["no status list", [], quiet(), {}, null, null],
    ["every break off", status([["water", null], ["move", null]]), quiet(), {}, "All health breaks are off", "bell"],
    ["the soonest wins", status([["water", 40], ["move", 12], ["stretch", null]]), quiet(), {}, "Next reminder: walk in 12 min", "move"],
  ])("%s", (_, s, q, pet, text, icon) => {
    const header = statusHeader(s as NudgeStatusItem[] | null, q, { ...startPetState, ...pet }, now);
    expect(header).toEqual(text === null ? null : { text, icon });
  });
});

const snapshot = (s: Partial<DailySnapshot> & { reviewed?: boolean; nextStep?: string }): DailySnapshot => ({
  plan: { day: "2026-03-10", goal: "", reflection: "", nextStep: s.nextStep ?? "", reviewed: s.reviewed ?? false, version: 1 },
  previous: null,
  today: [],
  pending: [],
  todayTotal: 0,
  pendingTotal: 0,
  done: 0,
  todayOffset: 0,
  pendingOffset: 0,
  pageSize: 50,
  history: [],
  ...s,
});
const task = (text: string, completed: boolean) =>
  ({ id: text, text, completed, projectId: null, priority: false, version: 1, plannedFor: null, createdDay: "", completedOn: null });

describe("dayTile", () => {
  it.each([
    ["not loaded", null, false, ["Today", "Your tasks for today", "today", "sun"]],
    ["5 of 5 done at wrap time", snapshot({ todayTotal: 5, done: 5 }), true, ["End my day", "All done! Nice work today.", "review", "moon"]],
    ["one left at wrap time", snapshot({ todayTotal: 3, done: 2 }), true, ["End my day", "1 still open · move it to tomorrow", "review", "moon"]],
    ["two left at wrap time", snapshot({ todayTotal: 3, done: 1 }), true, ["End my day", "2 still open · move them to tomorrow", "review", "moon"]],
    ["no tasks at wrap time", snapshot({}), true, ["End my day", "Leave a note for tomorrow", "review", "moon"]],
    ["reviewed with a next step", snapshot({ reviewed: true, nextStep: "Ship it" }), true, ["Day ended", "Tomorrow: Ship it", "today", "moon"]],
    ["reviewed without one", snapshot({ reviewed: true }), true, ["Day ended", "Rest well. See you tomorrow.", "today", "moon"]],
    ["doing", snapshot({ todayTotal: 2, done: 1, today: [task("Draft", true), task("Send", false)] }), false, ["Today", "Next: Send", "today", "sun"]],
    ["all done early", snapshot({ todayTotal: 1, done: 1, today: [task("Draft", true)] }), false, ["Today", "All done! Add more, or take it easy.", "today", "sun"]],
    ["planning with leftovers", snapshot({ pendingTotal: 4 }), false, ["Today", "4 not finished from earlier days", "today", "sun"]],
    ["planning from nothing", snapshot({}), false, ["Today", "Nothing planned yet · add a task", "today", "sun"]],
  ])("%s", (_, snap, wrap, [title, line, page, icon]) => {
    expect(dayTile(snap, wrap)).toEqual({ title, line, page, icon });
  });
});

const reminder = (r: Partial<Reminder>): Reminder => ({
  id: "r1",
  text: "Walk",
  due: "2026-03-10T16:00",
  repeat: null,
  status: "active",
  nextDue: "2026-03-10T16:00",
  snoozedUntil: null,
  afterCall: false,
  ...r,
});

describe("reminder time text", () => {
  const at = new Date(2026, 2, 10, 14, 0);
  it.each([
    ["snoozed before its next due", { snoozedUntil: "2026-03-10T16:00", nextDue: "2026-03-10T18:00" }, "4:00 PM"],
    ["after a call", { afterCall: true, nextDue: "2026-03-10T17:30" }, "After call · or 5:30 PM"],
    ["repeating", { repeat: { freq: "daily" }, nextDue: "2026-03-10T09:00", due: "2026-03-01T09:00" }, "9:00 AM · Every day"],
    ["repeating without a clock", { repeat: { freq: "interval", minutes: 120 }, nextDue: "2026-03-10T15:00" }, "3:00 PM · Every 2 hours"],
    ["done today", { nextDue: null, due: "2026-03-10T08:15" }, "8:15 AM"],
    ["done another day", { nextDue: null, due: "2026-03-02T08:15" }, "Mar 2"],
  ] as Array<[string, Partial<Reminder>, string]>)("%s", (_, r, text) => {
    expect(reminderTimeText(reminder(r), at)).toBe(text);
  });

  it("asks before deleting with the next time, the repeat and the backup notice", () => {
    const request = reminderDeleteRequest(reminder({ repeat: { freq: "daily" } }), at, async () => undefined);
    expect(request.title).toBe("Delete this reminder?");
    expect(request.what).toBe("Walk");
    expect(request.details).toEqual([
      "Next: Today, 4:00 PM.",
      "Repeats: Every day at 4:00 PM. Deleting stops every future one.",
      "This can’t be undone. Daily backups on this laptop keep an older copy for up to 7 days.",
    ]);
    expect(reminderDeleteRequest(reminder({ nextDue: null }), at, async () => undefined).details?.[0]).toBe("Due now.");
  });

  it("groups missed breaks by kind in order of first appearance", () => {
    const missed = [
      { id: "1", kind: "water", shownAt: "" },
      { id: "2", kind: "move", shownAt: "" },
      { id: "3", kind: "water", shownAt: "" },
    ] as const;
    expect(missedGroups(missed)).toEqual([
      { kind: "water", ids: ["1", "3"] },
      { kind: "move", ids: ["2"] },
    ]);
  });
});
