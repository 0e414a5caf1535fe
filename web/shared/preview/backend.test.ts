// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { localAfterMinutes } from "./time";

type Backend = typeof import("./backend");
let backend: Backend;
let events: Array<[string, unknown]>;
const names = ["data://changed", "pet://message", "pet://state"];
const record = (e: Event) => events.push([e.type, (e as CustomEvent).detail]);

async function call(command: string, args: Record<string, unknown> = {}) {
  return backend.mockInvoke(command, args) as Promise<any>;
}
const failure = (command: string, args: Record<string, unknown> = {}) =>
  call(command, args).then(
    () => "no failure",
    (e: unknown) => (e instanceof Error ? e.message : e),
  );
const changes = () => events.filter(([name]) => name === "data://changed").map(([, scope]) => scope);

beforeEach(async () => {
  vi.resetModules();
  window.localStorage.clear();
  vi.stubGlobal("open", vi.fn(() => ({ close: vi.fn() })));
  backend = await import("./backend");
  events = [];
  for (const name of names) window.addEventListener(name, record);
});

afterEach(() => {
  for (const name of names) window.removeEventListener(name, record);
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const future = (minutes = 60) => localAfterMinutes(minutes);
const past = () => localAfterMinutes(-5);

describe("pet motion", () => {
  it("checks the motion ranges and tokens as the desktop does", async () => {
    const token = await call("pet_motion_stop", { settle: false });
    const move = (over: Record<string, unknown>) => ({ token, dx: 0, lift: 0, ms: 100, ease: "soft", robotSize: 96, edgeMode: false, ...over });
    expect(await call("pet_motion", move({ dx: 12_000, robotSize: 180 }))).toBe(true);
    for (const bad of [{ ms: 99 }, { ms: 60_001 }, { lift: -0.5 }, { lift: 10_001 }, { robotSize: 69.9 }, { dx: 12_001 }, { dx: Number.NaN }]) {
      expect(await failure("pet_motion", move(bad)), JSON.stringify(bad)).toBe("story movement out of range");
    }
    expect(await call("pet_motion_stop", { settle: true })).toBe(token + 1);
    expect(await call("pet_motion", move({}))).toBe(false);
    expect(await failure("pet_bounds", { robotSize: 181, edgeMode: false })).toBe("robot size out of range");
    expect(await failure("pet_cursor", { robotSize: "big" })).toBe("robot size out of range");
    expect(await call("pet_cursor", { robotSize: 96 })).toBeNull();
    expect(await call("pet_settle")).toBe(0);
  });
});

describe("commands", () => {
  it("fails a command without a handler with its name", async () => {
    expect(await failure("db_status")).toBe("unknown command db_status");
  });

  it("shows no more than a few dozen bytes of what the caller sent in a refusal", async () => {
    const long = "é".repeat(500_000);
    const refusals = [
      await failure(long),
      await failure("voice_play", { clip: "hello", kind: long }),
      await failure("feedback_open_email", { kind: long, message: "x" }),
      await failure("feedback_open_email", { kind: [long], message: "x" }),
      await failure("reminder_create", { [`${long}\ud800`]: 1 }),
      await failure(`${long}`, { text: "\ud800" }),
    ];
    for (const refusal of refusals) {
      expect(String(refusal).length, String(refusal).slice(0, 120)).toBeLessThan(200);
      expect(String(refusal)).not.toMatch(/\ufffd/);
    }
    expect(refusals[1]).toContain("unknown variant `éééééééééééé...`");
  });

  it("hands the call to the opener's backend when there is one", async () => {
    const opener = Object.assign(new EventTarget(), { __quillmateMock: vi.fn(async () => "from opener") });
    vi.stubGlobal("opener", opener);
    await expect(call("note_get", { id: "preview-note-1" })).resolves.toBe("from opener");
    expect(opener.__quillmateMock).toHaveBeenCalledWith("note_get", { id: "preview-note-1" });
  });
});

describe("reminders", () => {
  const item = (text: string, due: string, extra: Record<string, unknown> = {}) => ({ text, due, repeat: null, afterCall: false, ...extra });

  it.each([
    ["65 items", Array.from({ length: 65 }, (_, i) => item(`r${i}`, future())), "Save between 1 and 64 reminders at a time"],
    ["no items", [], "Save between 1 and 64 reminders at a time"],
    ["a second item in the past", [item("a", future()), item("b", past())], "that time has already passed"],
    ["an empty text", [item("   ", future())], "text is empty"],
    ["a text of 501 characters", [item("x".repeat(501), future())], "text is too long"],
    ["after a call with a repeat", [item("a", future(), { afterCall: true, repeat: { every: "day" } })], "after the call can't repeat"],
  ])("a batch with %s fails and stores none", async (_name, items, text) => {
    expect(await failure("reminders_create_batch", { items })).toBe(text);
    expect(await call("reminders_active")).toEqual([]);
  });

  it("stores a batch with texts made single-spaced", async () => {
    const saved = await call("reminders_create_batch", { items: [item("  call \n  mom ", future())] });
    expect(saved.map((r: any) => r.text)).toEqual(["call mom"]);
    expect(changes()).toEqual(["reminders"]);
  });

  it("delivers a reminder when it comes due and clears its next due time", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    vi.setSystemTime(new Date(2026, 11, 14, 10, 0, 30));
    const created = await call("reminder_create", { text: "stretch", due: "2026-12-14T10:01", repeat: null, afterCall: false });
    expect(events.filter(([n]) => n === "pet://message")).toEqual([]);
    vi.advanceTimersByTime(30_000);
    const messages = events.filter(([n]) => n === "pet://message").map(([, m]) => m as any);
    expect(messages).toHaveLength(1);
    expect(messages[0]).toMatchObject({ type: "reminders", reason: "due", items: [{ id: created.id }] });
    expect((await call("reminders_active"))[0].nextDue).toBeNull();
  });

  it("waits quietly for a reminder more than 25 days away, and still delivers it", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    vi.setSystemTime(new Date(2026, 11, 14, 10, 0, 0));
    const wait = vi.spyOn(globalThis, "setTimeout");
    const created = await call("reminder_create", { text: "renew passport", due: "2027-02-01T09:00", repeat: null, afterCall: false });
    const delays = wait.mock.calls.map(([, ms]) => ms as number);
    expect(delays.length).toBeGreaterThan(0);
    expect(delays.every((ms) => ms > 1000 && ms <= 2_147_483_647)).toBe(true);
    vi.advanceTimersByTime(48 * 24 * 3_600_000);
    expect(events.filter(([n]) => n === "pet://message")).toEqual([]);
    vi.advanceTimersByTime(24 * 3_600_000);
    const messages = events.filter(([n]) => n === "pet://message").map(([, m]) => m as any);
    expect(messages).toHaveLength(1);
    expect(messages[0]).toMatchObject({ reason: "due", items: [{ id: created.id }] });
  });

  it("snoozing a finished reminder makes it active again and delivers it", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    vi.setSystemTime(new Date(2026, 11, 14, 10, 0, 0));
    const r = await call("reminder_create", { text: "call back", due: "2026-12-14T11:00", repeat: null, afterCall: false });
    await call("reminder_complete", { id: r.id });
    const snoozed = await call("reminder_snooze", { id: r.id, minutes: 10 });
    expect(snoozed).toMatchObject({ status: "active", snoozedUntil: "2026-12-14T10:10" });
    expect((await call("reminders_active")).map((x: any) => x.id)).toEqual([r.id]);
    vi.advanceTimersByTime(10 * 60_000);
    expect(events.some(([n, m]) => n === "pet://message" && (m as any).reason === "due")).toBe(true);
  });

  it("completing a snoozed repeating reminder ends the snooze and keeps its next time", async () => {
    const r = await call("reminder_create", { text: "water", due: future(120), repeat: { freq: "daily" }, afterCall: false });
    await call("reminder_snooze", { id: r.id, minutes: 10 });
    const done = await call("reminder_complete", { id: r.id });
    expect(done).toMatchObject({ status: "active", snoozedUntil: null, nextDue: r.nextDue });
  });

  it("undoing a completion brings a reminder cleared from the list back", async () => {
    const r = await call("reminder_create", { text: "post the letter", due: future(30), repeat: null, afterCall: false });
    await call("reminder_complete", { id: r.id });
    await call("reminders_clear_list", { ids: [r.id] });
    expect((await call("reminders_today")).done).toEqual([]);
    await call("reminder_undo_complete", { id: r.id });
    const today = await call("reminders_today");
    expect(today.open.map((x: any) => x.id)).toEqual([r.id]);
  });

  it("an update replaces a pending snooze with the new due time", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    vi.setSystemTime(new Date(2026, 11, 14, 10, 0, 0));
    const r = await call("reminder_create", { text: "tea", due: "2026-12-14T10:05", repeat: null, afterCall: false });
    await call("reminder_snooze", { id: r.id, minutes: 30 });
    const updated = await call("reminder_update", { id: r.id, text: "tea", due: "2026-12-14T12:00", repeat: null });
    expect(updated).toMatchObject({ nextDue: "2026-12-14T12:00", snoozedUntil: null });
    events = [];
    vi.advanceTimersByTime(60 * 60_000);
    expect(events.filter(([n]) => n === "pet://message")).toEqual([]);
  });

  it("announces an update and runs the due check for its new time", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    vi.setSystemTime(new Date(2026, 11, 14, 10, 0, 0));
    const r = await call("reminder_create", { text: "tea", due: "2026-12-14T12:00", repeat: null, afterCall: false });
    events = [];
    await call("reminder_update", { id: r.id, text: "tea", due: "2026-12-14T10:02", repeat: null });
    expect(changes()).toEqual(["reminders"]);
    vi.advanceTimersByTime(2 * 60_000);
    expect(events.some(([n, m]) => n === "pet://message" && (m as any).reason === "due")).toBe(true);
  });

  it.each([
    ["reminder_complete"],
    ["reminder_delete"],
    ["reminder_snooze"],
    ["reminder_update"],
  ])("%s of a missing reminder fails with not found", async (command) => {
    expect(await failure(command, { id: "nope", minutes: 5, text: "x", due: future(), repeat: null })).toBe("not found");
  });

  it("lists today's reminders by their effective time", async () => {
    const tomorrow = (await import("./time")).nextDay(new Date().toISOString().slice(0, 10));
    await call("reminder_create", { text: "later", due: `${tomorrow}T23:00`, repeat: null, afterCall: false });
    const soon = await call("reminder_create", { text: "soon", due: future(1), repeat: null, afterCall: false });
    const today = await call("reminders_today");
    expect(today.open).toEqual([]);
    expect(today.laterCount + today.upcoming.length).toBe(2);
    expect(today.upcoming.map((r: any) => r.id)).toContain(soon.id);
  });
});

describe("settings, focus and breaks", () => {
  it.each([4, 181, 12.5, "25"])("focus_start with %j fails", async (minutes) => {
    expect(await failure("focus_start", { minutes })).toBe("focus must be 5 to 180 minutes");
  });

  it("starts focus and tells the pet", async () => {
    await call("focus_start", { minutes: 25 });
    expect(changes()).toEqual(["activity"]);
    const state = events.find(([n]) => n === "pet://state")?.[1] as any;
    expect(state.focus.minutes).toBe(25);
  });

  it("refuses a language other than the two and keeps the settings", async () => {
    expect(await failure("prefs_set", { patch: { language: "fr", robotSize: 160 } })).toBe("language must be en or hinglish");
    expect((await call("prefs_get")).robotSize).toBe(96);
    await call("prefs_set", { patch: { language: "hinglish" } });
    expect(window.localStorage.getItem("nilo-language")).toBe("hinglish");
    expect(changes()).toEqual(["prefs"]);
  });

  it.each(["Ctrl+Alt+D", "alt+control+d", "Alt + Ctrl + D"])("refuses the quick-add shortcut %j already used by a page", async (shortcut) => {
    expect(await failure("prefs_set", { patch: { shortcut } })).toBe("that shortcut is already assigned to another action");
  });

  it("fails the break commands with error objects", async () => {
    await expect(call("nudge_timer_set", { kind: "eyes", seconds: 4 })).rejects.toThrow("timer must be from 5 seconds to 1 hour");
    await expect(call("nudge_resolve_missed", { id: "x", choice: "later" })).rejects.toThrow("unknown choice");
    await expect(call("nudge_start_missed", { kind: "eyes", ids: [] })).rejects.toThrow("No pending breaks to start");
  });

  it("counts a skipped break in the report of today", async () => {
    const before = await call("report", { days: 7 });
    await call("nudge_answer", { kind: "eyes", choice: "skip" });
    const after = await call("report", { days: 7 });
    expect(after.days).toHaveLength(7);
    expect(after.days[6].breaksShown).toBe(before.days[6].breaksShown + 1);
    expect(after.breaks[1]).toMatchObject({ kind: "eyes", skipped: before.breaks[1].skipped + 1 });
    expect(before.days[6].breaksShown).toBe(4);
  });

  it("empties reminders, notes and work on delete-all and keeps the settings", async () => {
    await call("prefs_set", { patch: { robotSize: 128 } });
    await call("reminder_create", { text: "x", due: future(), repeat: null, afterCall: false });
    await call("data_delete_all");
    const list = await call("notes_list", { query: {} });
    expect([list.notes, list.total, list.counts]).toEqual([[], 0, { all: 0, pinned: 0, sticky: 0 }]);
    expect(await call("reminders_active")).toEqual([]);
    expect((await call("prefs_get")).robotSize).toBe(128);
    expect(changes().at(-1)).toBe("all");
  });
});

describe("notes", () => {
  it("finds bank in any letter case only in the second seed note", async () => {
    for (const search of ["bank", "BANK", " Bank "]) {
      const list = await call("notes_list", { query: { search } });
      expect(list.notes.map((n: any) => n.id)).toEqual(["preview-note-2"]);
    }
  });

  it("holds the offset at the start of the last page", async () => {
    for (let i = 0; i < 122; i++) await call("note_capture", { text: `note ${i}` });
    const list = await call("notes_list", { query: { offset: 130 } });
    expect([list.total, list.offset, list.notes.length, list.pageSize]).toEqual([125, 120, 5, 60]);
    await call("data_delete_all");
    expect((await call("notes_list", { query: { offset: 130 } })).offset).toBe(0);
  });

  it("puts pinned notes first, then sorts by title", async () => {
    const list = await call("notes_list", { query: { sort: "title" } });
    expect(list.notes.map((n: any) => n.id)).toEqual(["preview-note-1", "preview-note-2", "preview-note-3"]);
  });

  it("keeps at most 8 sticky notes on the screen", async () => {
    for (let i = 0; i < 8; i++) await call("note_sticky_new");
    expect(await failure("note_sticky", { id: "preview-note-3", on: true })).toBe(
      "Up to 8 sticky notes fit on the screen. Take one off first",
    );
    const sticky = (await call("notes_list", { query: { filter: "sticky" } })).notes[0];
    await expect(call("note_sticky", { id: sticky.id, on: true })).resolves.toMatchObject({ sticky: true });
  });

  it.each([
    ["Plan", "Plan copy"],
    ["", ""],
  ])("duplicates a note titled %j as %j", async (title, copyTitle) => {
    const note = await call("note_create", { input: { title, text: "x" }, color: null, sticky: false });
    expect((await call("note_duplicate", { id: note.id })).title).toBe(copyTitle);
  });

  it.each([
    [{ title: "t".repeat(201), text: "" }, "The title is too long"],
    [{ title: "", text: "x".repeat(20_001) }, "The note is too long"],
    [{ title: "x", text: "", projectId: "gone" }, "That project no longer exists"],
  ])("refuses the note words %#", async (input, text) => {
    expect(await failure("note_create", { input, color: null, sticky: false })).toBe(text);
  });

  it("refuses a save of an older version and an unknown colour", async () => {
    expect(await failure("note_save", { id: "preview-note-1", version: 0, input: { title: "x", text: "" } })).toBe(
      "This note changed. Refresh and try again",
    );
    expect(await failure("note_set", { id: "preview-note-1", flags: { color: "orange" } })).toBe("Unknown note color");
  });

  it("keeps the old reminder of a note when the new time has passed", async () => {
    const due = future(30);
    const reminded = await call("note_remind", { id: "preview-note-3", due });
    expect(reminded.reminderDue).toBe(due);
    expect(await failure("note_remind", { id: "preview-note-3", due: past() })).toBe("that time has already passed");
    const note = await call("note_get", { id: "preview-note-3" });
    expect([note.reminderId, note.reminderDue]).toEqual([reminded.reminderId, due]);
    expect(await call("reminders_active")).toHaveLength(1);
  });
});

describe("work", () => {
  const task = (text: string, extra: Record<string, unknown> = {}) =>
    call("work_task_create", { input: { text, projectId: null, priority: false, today: false, ...extra } });

  it("refuses to plan a completed task and keeps its version", async () => {
    const t = await task("write");
    const done = await call("work_task_action", { id: t.id, version: t.version, action: "complete" });
    expect(await failure("work_task_action", { id: t.id, version: done.version, action: "today" })).toBe(
      "Reopen this task before planning it",
    );
    const snapshot = await call("work_snapshot", { completed: true, offset: 0 });
    expect(snapshot.tasks[0].version).toBe(done.version);
  });

  it("stars at most three open tasks", async () => {
    const starred = [];
    for (const text of ["a", "b", "c"]) starred.push(await task(text, { priority: true }));
    expect(await failure("work_task_create", { input: { text: "d", projectId: null, priority: true, today: false } })).toBe(
      "Up to 3 tasks can be important. Unstar one first",
    );
    const d = await task("d");
    await call("work_task_action", { id: starred[0].id, version: starred[0].version, action: "deprioritize" });
    await expect(call("work_task_action", { id: d.id, version: d.version, action: "prioritize" })).resolves.toMatchObject({ priority: true });
  });

  it.each([
    [{ text: "  " }, "Enter some text first"],
    [{ text: "x".repeat(501) }, "That text is too long"],
    [{ text: "x", projectId: "gone" }, "not found"],
  ])("refuses the task input %#", async (input, text) => {
    expect(await failure("work_task_create", { input: { projectId: null, priority: false, today: false, ...input } })).toBe(text);
  });

  it("saves today's plan once per version", async () => {
    const { plan } = await call("daily_snapshot", { todayOffset: 0, pendingOffset: 0 });
    const input = { day: plan.day, goal: "ship", reflection: "", nextStep: "", reviewed: false, version: 0 };
    await expect(call("daily_save", { input })).resolves.toMatchObject({ version: 1 });
    expect(await failure("daily_save", { input })).toBe("This plan changed. Copy your draft, then reload the page.");
    expect(await failure("daily_save", { input: { ...input, day: "2000-01-01", version: 1 } })).toBe(
      "A new day has started. Copy your draft, then reopen Today.",
    );
  });

  it("answers the desktop's records, keys in its order", async () => {
    const t = await task("\u3000write\u00a0", { today: true });
    expect(Object.keys(t)).toEqual(["id", "text", "projectId", "completed", "priority", "version", "plannedFor", "createdDay", "completedOn"]);
    expect(t.text).toBe("write");
    const snapshot = await call("work_snapshot", { completed: false, offset: 0 });
    expect(Object.keys(snapshot)).toEqual(["projects", "tasks", "priorities", "total", "offset", "pageSize", "focus", "focusTask"]);
    expect(Object.keys(snapshot.tasks[0])).toEqual(Object.keys(t));
    const daily = await call("daily_snapshot", { todayOffset: 0, pendingOffset: 0 });
    expect(Object.keys(daily)).toEqual([
      "plan", "previous", "today", "pending", "todayTotal", "pendingTotal", "done", "todayOffset", "pendingOffset", "pageSize", "history",
    ]);
    expect(Object.keys(daily.today[0])).toEqual(Object.keys(t));
    expect(Object.keys(await call("day_summary"))).toEqual(["remindersDone", "focusMinutes", "breaksTaken", "checkinsDone", "openCount", "daysTogether"]);
  });

  it("checks text, then the row, then the version", async () => {
    const t = await task("write");
    expect(await failure("work_task_update", { id: "gone", version: 9, input: { text: " ", projectId: null, priority: false } })).toBe(
      "Enter some text first",
    );
    expect(await failure("work_task_update", { id: "gone", version: 9, input: { text: "x", projectId: null, priority: false } })).toBe("not found");
    expect(await failure("work_task_update", { id: t.id, version: 9, input: { text: "x", projectId: null, priority: false } })).toBe(
      "This item changed. Refresh and try again",
    );
    expect(await failure("work_task_action", { id: "gone", version: 1, action: "complete" })).toBe("not found");
    expect(await failure("work_task_action", { id: t.id, version: 1, action: "archive" })).toMatch(/^invalid args `action` for command `work_task_action`: unknown word "archive"/);
    const p = await call("work_project_create", { name: "P" });
    expect(await failure("work_project_update", { id: "gone", version: 1, input: { name: "x".repeat(101), checkpoint: "", nextStep: "" } })).toBe(
      "That text is too long",
    );
    expect(await failure("work_project_update", { id: "gone", version: 1, input: { name: "x", checkpoint: "", nextStep: "" } })).toBe(
      "This item changed. Refresh and try again",
    );
    expect(await failure("work_project_delete", { id: "gone", version: 1 })).toBe("This item changed. Refresh and try again");
    await call("work_project_delete", { id: p.id, version: 1 });
    const { plan } = await call("daily_snapshot", { todayOffset: 0, pendingOffset: 0 });
    expect(await failure("daily_save", { input: { ...plan, reflection: "r".repeat(2001), version: 7 } })).toBe("That text is too long");
  });

  it("orders projects by name without case, then by id", async () => {
    for (const name of ["beta", "Alpha", "alpha", "_x"]) await call("work_project_create", { name });
    const { projects } = await call("work_snapshot", { completed: false, offset: 0 });
    expect(projects.map((p: { name: string }) => p.name)).toEqual(["_x", "Alpha", "alpha", "beta"]);
  });

  it("refuses a report period outside 1 to 90 days and an unknown counter", async () => {
    for (const days of [0, 91, 7.5]) expect(await failure("report", { days })).toBe("report covers 1 to 90 days");
    expect((await call("report", { days: 90 })).days).toHaveLength(90);
    expect(await failure("counter_bump", { name: "Typed_Reminder" })).toBe("unknown counter");
    await expect(call("counter_bump", { name: "typed_reminder" })).resolves.toBeUndefined();
    expect(changes()).toEqual([]);
  });

  it("starts focus on a task once", async () => {
    const t = await task("deep work");
    await expect(call("work_focus_start", { id: t.id, minutes: 25 })).resolves.toMatchObject({ taskId: t.id, plannedMinutes: 25 });
    expect(await failure("work_focus_start", { id: t.id, minutes: 25 })).toBe("Finish or stop your current focus session first");
    expect(await failure("work_focus_start", { id: "nope", minutes: 25 })).toBe("not found");
  });
});

describe("work answers as the native side does", () => {
  const task = (text: string, extra: Record<string, unknown> = {}) =>
    call("work_task_create", { input: { text, projectId: null, priority: false, today: false, ...extra } });

  it("tells an unknown task from a stale version", async () => {
    const t = await task("write");
    expect(await failure("work_task_action", { id: "gone", version: 1, action: "complete" })).toBe("not found");
    expect(await failure("work_task_update", { id: "gone", version: 1, input: { text: "x", priority: false } })).toBe("not found");
    expect(await failure("work_task_action", { id: t.id, version: t.version + 1, action: "complete" })).toBe(
      "This item changed. Refresh and try again",
    );
  });

  it("answers a task with its record keys only, and an edit leaves the plan alone", async () => {
    const t = await task("plan me");
    expect(Object.keys(t)).toEqual(["id", "text", "projectId", "completed", "priority", "version", "plannedFor", "createdDay", "completedOn"]);
    const edited = await call("work_task_update", { id: t.id, version: t.version, input: { text: "plan me", priority: false, today: true } });
    expect(edited.plannedFor).toBeNull();
  });

  it("orders projects by name with A to Z folded, then by id; tasks by star, then latest change", async () => {
    for (const name of ["beta", "Zed", "alpha", "Alpha", "_x"]) await call("work_project_create", { name });
    const { projects } = await call("work_snapshot", { projectId: null, completed: false, offset: 0 });
    // Folded, "Zed" comes after "_x" although "Z" comes before "_" in code order.
    expect(projects.map((p: { name: string }) => p.name.toLowerCase())).toEqual(["_x", "alpha", "alpha", "beta", "zed"]);
    const a = await task("a");
    await task("b");
    await task("c", { priority: true });
    await call("work_task_update", { id: a.id, version: a.version, input: { text: "a2", priority: false } });
    const { tasks } = await call("work_snapshot", { projectId: null, completed: false, offset: 0 });
    expect(tasks.map((t: { text: string }) => t.text).slice(0, 3)).toEqual(["c", "a2", "b"]);
  });

  it("keeps the day's list in creation order when a task changes, done ones last", async () => {
    const a = await task("first", { today: true });
    const b = await task("second", { today: true });
    await call("work_task_update", { id: a.id, version: a.version, input: { text: "first, edited", priority: false } });
    await call("work_task_action", { id: b.id, version: b.version, action: "complete" });
    const c = await task("third", { today: true });
    const { today } = await call("daily_snapshot", { todayOffset: 0, pendingOffset: 0 });
    const mine = today.filter((t: { id: string }) => [a.id, b.id, c.id].includes(t.id));
    expect(mine.map((t: { text: string }) => t.text)).toEqual(["first, edited", "third", "second"]);
  });
});

describe("voice, sounds and the profile answer as the native side does", () => {
  const setPrefs = (patch: Record<string, unknown>) => call("prefs_set", { patch });

  it("plays a clip through the gates, and names an unknown clip only once they pass", async () => {
    expect(await call("voice_play", { clip: "hello", kind: "message" })).toBe(true);
    expect(await failure("voice_play", { clip: "hullo", kind: "message" })).toBe("unknown Nilo voice");
    expect(await failure("voice_play", { clip: "hello", kind: "shout" })).toBe(
      "invalid args `kind` for command `voice_play`: unknown variant `shout`, expected one of `message`, `reaction`, `preview`",
    );
    await setPrefs({ voiceEnabled: false });
    expect(await call("voice_play", { clip: "hullo", kind: "message" })).toBe(false);
  });

  it.each([
    ["volume 0", { voiceVolume: 0 }, {}],
    ["a meeting", {}, { meeting: true }],
    ["quiet mode", {}, { dnd: true }],
    ["away", {}, { away: true }],
  ])("holds a clip back in %s", async (_, prefs, pet) => {
    if (Object.keys(prefs).length) await setPrefs(prefs);
    Object.assign(backend.previewState.pet, pet);
    expect(await call("voice_play", { clip: "hello", kind: "preview" })).toBe(false);
  });

  it("lets a preview through a focus session, a message not; reactions keep 2.5 s apart", async () => {
    vi.useFakeTimers();
    backend.previewState.pet.focus = { endsAtMs: Date.now() + 60_000, minutes: 25 };
    expect(await call("voice_play", { clip: "care", kind: "message" })).toBe(false);
    expect(await call("voice_play", { clip: "care", kind: "preview" })).toBe(true);
    backend.previewState.pet.focus = null;
    vi.advanceTimersByTime(2400);
    expect(await call("voice_play", { clip: "happy", kind: "reaction" })).toBe(false);
    vi.advanceTimersByTime(100);
    expect(await call("voice_play", { clip: "happy", kind: "reaction" })).toBe(true);
  });

  it("plays a tone unless sounds are off or the user is in a meeting; away and focus do not matter", async () => {
    Object.assign(backend.previewState.pet, { away: true, focus: { endsAtMs: Date.now() + 60_000, minutes: 25 } });
    expect(await call("ui_sound", { sound: "done" })).toBe(true);
    expect(await failure("ui_sound", { sound: "boing" })).toBe("unknown sound");
    backend.previewState.pet.meeting = true;
    expect(await call("ui_sound", { sound: "boing" })).toBe(false);
    backend.previewState.pet.meeting = false;
    await setPrefs({ actionSounds: false });
    expect(await call("ui_sound", { sound: "done" })).toBe(false);
  });

  it("checks both profile words before keeping either, and starts afresh after delete-all", async () => {
    expect(await failure("profile_set", { patch: { personality: "coach", chattiness: "loud" } })).toBe("unknown chattiness");
    expect(await failure("profile_set", { patch: { name: "" } })).toBe("the name can't be changed");
    expect((await call("profile_get")).personality).toBe("buddy");
    expect(changes()).toEqual([]);
    expect(await call("profile_set", { patch: { name: null, personality: "savage" } })).toEqual({
      name: null,
      personality: "savage",
      chattiness: "normal",
      daysTogether: 1,
      foundingFriend: true,
    });
    expect(changes()).toEqual(["profile"]);
    await call("data_delete_all");
    expect((await call("profile_get")).personality).toBe("buddy");
  });
});

describe("update and feedback", () => {
  it("answers as the native side does without a network", async () => {
    expect(await call("app_version")).toBe("0.1.0");
    expect(await call("app_platform")).toBe("linux");
    expect(await call("update_check_now")).toEqual({ status: "current", version: null });
    await call("update_open");
    expect(window.open).toHaveBeenCalledWith("https://nilora.app/download", "_blank", undefined);
  });

  it("opens the feedback link or fails with the native sentences", async () => {
    await call("feedback_open_email", { kind: "idea", message: "a b" });
    expect(window.open).toHaveBeenLastCalledWith(
      "mailto:feedback@nilora.app?subject=Nilo%3A%20a%20feature%20idea&body=a%20b%0D%0A%0D%0A---%0D%0ANilo%200.1.0",
      "_self",
      undefined,
    );
    expect(await failure("feedback_open_email", { kind: "idea", message: " \n " })).toBe("Write a few words first");
    expect(await failure("feedback_open_email", { kind: "bug", message: "x" })).toBe(
      'invalid args `kind` for command `feedback_open_email`: unknown word "bug", expected one of `problem`, `idea`, `other`',
    );
  });
});

describe("workspace window", () => {
  it("opens the eight pages and refuses any other name as the native command does", async () => {
    expect(await call("workspace_open", { page: "notes" })).toBeUndefined();
    for (const page of ["general", "Today", "shortcuts", ""]) expect(await failure("workspace_open", { page })).toBe("Unknown page");
    expect(await call("shortcuts_unavailable")).toEqual([]);
    expect(await call("shortcuts_limit")).toBeNull();
  });
});
