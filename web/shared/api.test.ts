import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NoteInput } from "./records";

const sent: Array<[string, unknown]> = [];
let loads = 0;
let failWith: unknown = null;

vi.mock("./preview/backend", () => {
  loads += 1;
  return {
    mockInvoke: async (command: string, args: unknown) => {
      sent.push([command, args]);
      if (failWith !== null) throw failWith;
      return { answered: command };
    },
  };
});

const { api, errorText, invokeCommand, isDesktop } = await import("./api");
// The client packs the words it is given as they are; only the native side checks their keys.
const partialNote = (words: Partial<NoteInput>) => words as NoteInput;
const { setLanguage } = await import("./i18n");

beforeEach(() => {
  sent.length = 0;
  failWith = null;
});
afterEach(() => {
  setLanguage("en");
  vi.unstubAllGlobals();
});

describe("api operations", () => {
  type Case = [string, (a: typeof api) => Promise<unknown>, string, Record<string, unknown>];
  const cases: Case[] = [
    ["workspaceOpen without a page", (a) => a.workspaceOpen(), "workspace_open", { page: "today" }],
    ["workFocusStart with only an id", (a) => a.workFocusStart("t1"), "work_focus_start", { id: "t1", minutes: 25 }],
    [
      "petMotion with the first four",
      (a) => a.petMotion(7, 40, 0, 900),
      "pet_motion",
      { token: 7, dx: 40, lift: 0, ms: 900, ease: "linear", robotSize: 96, edgeMode: false },
    ],
    ["petMotionStop without settle", (a) => a.petMotionStop(), "pet_motion_stop", { settle: true }],
    ["petMotionStop(false)", (a) => a.petMotionStop(false), "pet_motion_stop", { settle: false }],
    ["petBounds", (a) => a.petBounds(128), "pet_bounds", { robotSize: 128, edgeMode: false }],
    ["noteCreate without options", (a) => a.noteCreate(partialNote({ title: "x" })), "note_create", { input: { title: "x" }, color: null, sticky: false }],
    ["noteCreate sticky only", (a) => a.noteCreate(partialNote({}), { sticky: true }), "note_create", { input: {}, color: null, sticky: true }],
    ["workSnapshot without a project", (a) => a.workSnapshot(), "work_snapshot", { completed: false, offset: 0 }],
    ["workSnapshot with a null project", (a) => a.workSnapshot(null), "work_snapshot", { projectId: null, completed: false, offset: 0 }],
    ["dailySnapshot", (a) => a.dailySnapshot(), "daily_snapshot", { todayOffset: 0, pendingOffset: 0 }],
    ["reminderCreate", (a) => a.reminderCreate("tea", "2030-01-01T10:00", null), "reminder_create", { text: "tea", due: "2030-01-01T10:00", repeat: null, afterCall: false }],
    ["prefsGet takes nothing", (a) => a.prefsGet(), "prefs_get", {}],
    ["voicePlay", (a) => a.voicePlay("hello2", "reaction"), "voice_play", { clip: "hello2", kind: "reaction" }],
    ["nudgeSet keeps the argument names", (a) => a.nudgeSet("eyes", true, 20), "nudge_set", { kind: "eyes", enabled: true, intervalMinutes: 20 }],
  ];

  it.each(cases)("%s", async (_name, run, command, args) => {
    await expect(run(api)).resolves.toEqual({ answered: command });
    expect(sent).toEqual([[command, args]]);
  });

  it("has one operation per client command", () => {
    expect(Object.keys(api)).toHaveLength(89);
  });

  it("loads the preview backend once for calls made before it has loaded", async () => {
    await Promise.all([invokeCommand("app_version"), invokeCommand("pet_state")]);
    expect(loads).toBe(1);
    expect(isDesktop()).toBe(false);
  });

  it("lets counterBump swallow a failure", async () => {
    failWith = "unknown counter";
    await expect(api.counterBump("x")).resolves.toBeUndefined();
    await expect(api.report(7)).rejects.toBe("unknown counter");
  });
});

describe("desktop bridge", () => {
  it("sends commands over the bridge with the argument object unchanged", async () => {
    const invoke = vi.fn(async () => ({ ok: true }));
    vi.stubGlobal("window", { __NILORA_BRIDGE__: { invoke, listen: vi.fn(), startDragging: vi.fn() } });
    expect(isDesktop()).toBe(true);
    await expect(api.workspaceOpen("notes")).resolves.toEqual({ ok: true });
    expect(invoke).toHaveBeenCalledWith("workspace_open", { page: "notes" });
    expect(sent).toEqual([]);
  });
});

describe("errorText", () => {
  it.each([
    ["text is empty", "en", "text is empty"],
    ["text is empty", "hinglish", "Pehle kuch likho"],
    ["database error: disk I/O error", "en", "database error: disk I/O error"],
    ["database error: disk I/O error", "hinglish", "Kuch gadbad ho gayi"],
    [new Error("not found"), "hinglish", "Nahi mila"],
    [new Error("not found"), "en", "not found"],
    [{ code: 3 }, "en", "Something went wrong"],
    [{ name: "Error", message: "unknown choice" }, "hinglish", "Yeh option sahi nahi hai"],
    [undefined, "hinglish", "Kuch gadbad ho gayi"],
    ["timer must be from 5 seconds to 1 hour", "hinglish", "Kuch gadbad ho gayi"],
    ["Use at most three keys for a shortcut", "hinglish", "Kuch gadbad ho gayi"],
    ["use at most three keys for a shortcut", "hinglish", "Shortcut ke liye zyada se zyada teen keys dabao."],
    ["Couldn't open your browser", "hinglish", "Browser nahi khul paaya"],
    ["Couldn’t open your browser", "hinglish", "Kuch gadbad ho gayi"],
    // An argument the native side refused is said in the user's words, never as the developer's text.
    ["invalid args `due` for command `reminder_create`: expected YYYY-MM-DDTHH:MM", "en", "Choose a date between the years 1970 and 9999."],
    ["invalid args `due` for command `note_remind`: expected YYYY-MM-DDTHH:MM", "hinglish", "1970 aur 9999 ke beech ke saal ki date chuno."],
    [new Error("invalid args `minutes` for command `reminder_snooze`: expected an unsigned 32-bit integer, found null"), "en", "Something went wrong"],
  ] as const)("%j in %s", (failure, language, expected) => {
    setLanguage(language);
    expect(errorText(failure)).toBe(expected);
  });
});
