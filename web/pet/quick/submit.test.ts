import { beforeEach, describe, expect, it, vi } from "vitest";

const fake = vi.hoisted(() => ({
  calls: [] as Array<[string, unknown]>,
  failing: new Set<string>(),
}));

vi.mock("../../shared", async (original) => {
  const actual = await original<typeof import("../../shared")>();
  let next = 1;
  const answer = (name: string, args: unknown, value: () => unknown) => {
    fake.calls.push([name, args]);
    return fake.failing.has(name) ? Promise.reject(`${name} failed`) : Promise.resolve(value());
  };
  return {
    ...actual,
    api: {
      focusStop: () => answer("focus_stop", {}, () => undefined),
      workspaceOpen: (page: string) => answer("workspace_open", { page }, () => undefined),
      workOpen: () => answer("work_open", {}, () => undefined),
      settingsOpen: () => answer("settings_open", {}, () => undefined),
      workTaskCreate: (input: unknown) => answer("work_task_create", { input }, () => ({ id: "t1", version: 3 })),
      workTaskAction: (id: string, version: number, action: string) => answer("work_task_action", { id, version, action }, () => undefined),
      noteCreate: (input: unknown, options: unknown) => answer("note_create", { input, options }, () => ({ id: "n1" })),
      noteCapture: (text: string) => answer("note_capture", { text }, () => ({ id: "n2" })),
      noteDelete: (id: string) => answer("note_delete", { id }, () => undefined),
      counterBump: (name: string) => answer("counter_bump", { name }, () => undefined),
      remindersCreateBatch: (items: unknown[]) => answer("reminders_create_batch", { items }, () => items.map(() => ({ id: `r${next++}` }))),
      remindersDeleteBatch: (ids: string[]) => answer("reminders_delete_batch", { ids }, () => undefined),
    },
  };
});

import type { BubbleInput } from "../bubbles/queue";
import { createTypedInput } from "./submit";

type World = ReturnType<typeof world>;

function world(at = new Date(2026, 2, 10, 10, 0)) {
  const w = {
    box: "",
    open: false,
    bubbles: [] as BubbleInput[],
    errors: [] as unknown[],
    lines: [] as string[],
    toasts: [] as Array<{ text: string; when: string | null }>,
    sounds: [] as string[],
    focus: true,
    events: [] as string[],
  };
  const typed = createTypedInput({
    showNow: (b) => {
      w.bubbles.push(b);
      return w.bubbles.length;
    },
    showError: (e) => {
      w.errors.push(e);
      w.events.push("error");
    },
    sayLine: (key) => void w.lines.push(key),
    line: () => null,
    startFocus: async (minutes) => {
      fake.calls.push(["focus_start", { minutes }]);
      if (!w.focus) w.errors.push("focus failed");
      return w.focus;
    },
    boxText: () => w.box,
    setBoxText: (t) => {
      w.box = t;
    },
    openInput: () => {
      w.open = true;
      w.events.push("open");
    },
    closeInput: () => {
      w.open = false;
    },
    showToast: (t) => {
      w.toasts.push(t);
      w.events.push("toast");
    },
    playSound: (s) => void w.sounds.push(s),
    endOnboarding: () => undefined,
    dropQuestions: () => undefined,
    now: () => at,
    defaultTime: () => undefined,
  });
  return { ...w, typed, get state() { return w; } };
}

const enter = async (w: World, text: string) => {
  w.state.open = true;
  await w.typed.submitTyped(text);
  await new Promise((r) => setTimeout(r, 0));
};
const called = (name: string) => fake.calls.filter(([n]) => n === name).map(([, a]) => a);

beforeEach(() => {
  fake.calls = [];
  fake.failing = new Set();
});

describe("submitTyped", () => {
  it("does nothing with a blank line", async () => {
    const w = world();
    await enter(w, "   ");
    expect(fake.calls).toEqual([]);
    expect(w.state.sounds).toEqual([]);
    expect(w.state.open).toBe(true);
  });

  it.each([
    ["task: send the deck", "work_task_create", "Task saved to All tasks."],
    ["note: buy milk", "note_capture", "Note saved to Notes."],
    ["sticky: door code", "note_create", "Stuck on your screen."],
  ])("%j saves through %s, then shows the Done toast", async (text, command, bubble) => {
    const w = world();
    await enter(w, text);
    expect(called(command)).toHaveLength(1);
    expect(w.state.bubbles.map((b) => b.text)).toEqual([bubble]);
    expect(w.state.toasts).toEqual([{ text, when: null }]);
    expect(w.state.open).toBe(false);
    expect(w.state.box).toBe("");
    expect(w.state.sounds).toEqual(["send"]);
  });

  it("sends the task and sticky shapes the commands take", async () => {
    const w = world();
    await enter(w, "Sticky:   wifi pass");
    await enter(w, "task: call Ravi");
    expect(called("note_create")).toEqual([{ input: { title: "", text: "wifi pass", projectId: null }, options: { color: null, sticky: true } }]);
    expect(called("work_task_create")).toEqual([{ input: { text: "call Ravi", projectId: null, priority: false } }]);
    w.state.bubbles[1].actions![1].onClick();
    expect(called("work_task_action")).toEqual([{ id: "t1", version: 3, action: "delete" }]);
  });

  // A sure line that fails never flashes "Done": the toast waits for success.
  it.each([
    ["task: send the deck", "work_task_create"],
    ["note: buy milk", "note_capture"],
    ["sticky: door code", "note_create"],
    ["walk at 5 pm", "reminders_create_batch"],
  ])("a failed save of %j shows no toast and gives the line back", async (text, command) => {
    fake.failing.add(command);
    const w = world();
    await enter(w, text);
    expect(w.state.toasts).toEqual([]);
    expect(w.state.box).toBe(text);
    expect(w.state.open).toBe(true);
    expect(w.state.errors).toEqual([`${command} failed`]);
    expect(w.state.events).toEqual(["open", "error"]);
  });

  it.each([
    ["stop focus", "focus_stop"],
    ["today", "workspace_open"],
    ["work", "work_open"],
    ["notes", "workspace_open"],
  ])("a failed command %j shows its error and no toast", async (text, command) => {
    fake.failing.add(command);
    const w = world();
    await enter(w, text);
    expect(w.state.toasts).toEqual([]);
    expect(w.state.errors).toEqual([`${command} failed`]);
  });

  it("a focus that does not start shows no toast; one that does, does", async () => {
    const w = world();
    w.state.focus = false;
    await enter(w, "focus 3");
    expect(called("focus_start")).toEqual([{ minutes: 5 }]);
    expect(w.state.toasts).toEqual([]);
    w.state.focus = true;
    await enter(w, "focus");
    expect(w.state.toasts).toEqual([{ text: "focus", when: null }]);
  });

  it("a failed settings window is not shown, and not toasted", async () => {
    fake.failing.add("settings_open");
    const w = world();
    await enter(w, "settings");
    expect(w.state.errors).toEqual([]);
    expect(w.state.toasts).toEqual([]);
  });

  it("a failed save keeps what the user typed meanwhile", async () => {
    fake.failing.add("work_task_create");
    const w = world();
    w.state.open = true;
    const pending = w.typed.submitTyped("task: first");
    w.state.box = "something new";
    await pending;
    expect(w.state.box).toBe("something new");
    expect(w.state.open).toBe(true);
  });

  it("stops focus and says so", async () => {
    const w = world();
    await enter(w, "stop focus");
    expect(w.state.lines).toEqual(["focus_stopped"]);
    expect(w.state.toasts).toEqual([{ text: "stop focus", when: null }]);
  });
});

describe("typed reminders", () => {
  it("saves a sure reminder, counts it, and confirms with its time", async () => {
    const w = world();
    await enter(w, "remind me to drink water in 10 minutes");
    expect(called("counter_bump")).toEqual([{ name: "typed_reminder" }]);
    expect(called("reminders_create_batch")).toEqual([{ items: [{ text: "Drink water", due: "2026-03-10T10:10", repeat: null, afterCall: false }] }]);
    expect(w.state.bubbles[0]).toMatchObject({ text: "Drink water · Today, 10:10 AM", face: "veryHappy", act: "nod", ttlMs: 4000 });
    expect(w.state.toasts).toEqual([{ text: "remind me to drink water in 10 minutes", when: "Today, 10:10 AM" }]);
  });

  it("saves every occurrence and counts the extra ones", async () => {
    const w = world();
    await enter(w, "gym mon wed fri at 7 am");
    const [{ items }] = called("reminders_create_batch") as Array<{ items: unknown[] }>;
    expect(items).toHaveLength(3);
    expect(w.state.bubbles[0].text).toBe("Gym · Every Monday at 7:00 AM and 2 more times");
  });

  it("Undo deletes every created reminder and Edit puts the line back", async () => {
    const w = world();
    await enter(w, "gym mon wed fri at 7 am");
    const [undo, edit] = w.state.bubbles[0].actions!;
    undo.onClick();
    await new Promise((r) => setTimeout(r, 0));
    const [{ ids }] = called("reminders_delete_batch") as Array<{ ids: string[] }>;
    expect(new Set(ids).size).toBe(3);
    expect(w.state.lines).toEqual(["deleted"]);
    edit.onClick();
    await new Promise((r) => setTimeout(r, 0));
    expect(w.state.box).toBe("gym mon wed fri at 7 am");
    expect(w.state.open).toBe(true);
  });

  it("a line without a time asks, keeps the line in the box, and In 1 hour saves it", async () => {
    const w = world(new Date(2026, 2, 10, 10, 57));
    await enter(w, "call mom");
    expect(called("counter_bump")).toEqual([{ name: "typed_note_fallback" }]);
    expect(w.state.box).toBe("call mom ");
    expect(w.state.open).toBe(true);
    const ask = w.state.bubbles[0];
    expect(ask).toMatchObject({ text: "What time?", face: "thinking", question: "call mom" });
    expect(ask.actions!.map((a) => a.label)).toEqual(["In 1 hour", "Tomorrow"]);
    ask.actions![0].onClick();
    await new Promise((r) => setTimeout(r, 0));
    expect(w.state.box).toBe("");
    expect(w.state.open).toBe(false);
    expect(called("reminders_create_batch")).toEqual([{ items: [{ text: "Call mom", due: "2026-03-10T12:00", repeat: null, afterCall: false }] }]);
  });

  it("closing a question puts the line back only into an empty box", () => {
    const w = world();
    void w.typed.submitTyped("walk at 8 am today");
    const ask = w.state.bubbles[0];
    expect(ask.text).toBe("That time has passed.");
    w.state.box = "";
    ask.onDismiss!();
    expect(w.state.box).toBe("walk at 8 am today");
    w.state.box = "other";
    ask.onDismiss!();
    expect(w.state.box).toBe("other");
  });

  it("an unsure line counts, asks with its time, and Save saves it", async () => {
    const w = world();
    await enter(w, "every monday");
    expect(called("counter_bump")).toEqual([{ name: "typed_low_confidence" }]);
    expect(w.state.toasts).toEqual([]);
    const ask = w.state.bubbles[0];
    expect(ask.text).toBe("Reminder · Every Monday at 9:00 AM?");
    ask.actions![0].onClick();
    await new Promise((r) => setTimeout(r, 0));
    expect(called("reminders_create_batch")).toHaveLength(1);
  });
});
