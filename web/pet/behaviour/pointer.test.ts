import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cursorApproach, dropReaction, newStroke, PetPointer, pickPetAct, strokeMove, zoneAt, type PointerDeps } from "./pointer";
import { constant, seeded } from "./testRandom";

function pointer(over: Partial<PointerDeps> = {}) {
  const log: string[] = [];
  let now = 1_000_000;
  const deps: PointerDeps = {
    now: () => now,
    random: seeded(3),
    onboarding: () => false,
    canReact: () => true,
    sleepy: () => false,
    roam: () => true,
    toggleMenu: () => log.push("menu"),
    closeMenu: () => log.push("close menu"),
    escape: () => log.push("escape"),
    playActivity: (act, ms, settle) => log.push(`act ${act}${ms === 0 ? " held" : ""}${settle === false ? " unsettled" : ""}`),
    cancelStory: (settle) => log.push(`cancel ${settle}`),
    playStory: (story) => log.push(`story ${story.id}`),
    speak: (moment, family) => log.push(`speak ${moment} ${family}`),
    startDrag: async () => void log.push("window drag"),
    settle: async () => 0,
    setWokeUp: () => log.push("woke up"),
    setFallingAwake: (on) => log.push(`falling awake ${on}`),
    dragOver: () => log.push("drag over"),
    ...over,
  };
  const p = new PetPointer(deps);
  return { p, log, advance: (ms: number) => (now += ms) };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("clicks and keys", () => {
  it("a click opens the menu after 250 ms; a double click or the click after a drag never does", async () => {
    const single = pointer();
    single.p.click(1);
    await vi.advanceTimersByTimeAsync(249);
    expect(single.log).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(single.log).toEqual(["menu"]);

    const double = pointer({ random: constant(0) });
    double.p.click(1);
    await vi.advanceTimersByTimeAsync(120);
    double.p.click(2);
    double.p.doubleClick("head");
    await vi.advanceTimersByTimeAsync(1000);
    expect(double.log).toEqual(["close menu", "act love", "speak touch love"]);

    const dragged = pointer();
    dragged.p.down(0, { x: 100, y: 100 });
    expect(dragged.p.move({ x: 103, y: 102 }, 1, "head")).toBeNull();
    const drop = dragged.p.move({ x: 100, y: 95 }, 1, "head");
    expect(drop).not.toBeNull();
    await drop;
    dragged.p.up();
    dragged.p.click(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(dragged.log).not.toContain("menu");

    const onboarding = pointer({ onboarding: () => true });
    onboarding.p.click(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(onboarding.log).toEqual([]);
  });

  it("Enter and Space toggle the menu, Escape closes it", () => {
    const { p, log } = pointer();
    expect([p.key("Enter"), p.key(" "), p.key("Escape"), p.key("a")]).toEqual([true, true, true, false]);
    expect(log).toEqual(["menu", "menu", "escape"]);
  });

  it("petting picks from the zone's list, never the same act twice running", () => {
    expect([zoneAt(10, 100), zoneAt(50, 100), zoneAt(51, 100), zoneAt(80, 0)]).toEqual(["head", "head", "belly", "head"]);
    const random = seeded(9);
    let last = "none";
    const seen = new Set<string>();
    for (let i = 0; i < 200; i++) {
      const act = pickPetAct(i % 2 === 0 ? "head" : "belly", last, random);
      expect(act).not.toBe(last);
      seen.add(act);
      last = act;
    }
    expect([...seen].sort()).toEqual(["coverEyes", "hop", "love", "nod", "shake", "spin", "wink"]);
    const { p, log } = pointer({ random: constant(0.9) });
    p.doubleClick("belly");
    expect(log).toEqual(["close menu", "act wink", "speak touch happy"]);
  });
});

describe("strokes", () => {
  const strokeAt = (s: ReturnType<typeof newStroke>, xs: number[], at: number) => xs.map((x) => strokeMove(s, "head", x, at));

  it("three quick turns of 12 px or more sway once; more within 6 s do nothing", async () => {
    const { p, log, advance } = pointer();
    const over = (x: number) => p.move({ x, y: 10 }, 0, "head");
    for (const x of [100, 120, 100, 120, 100]) over(x);
    expect(log).toEqual(["act sway"]);
    advance(3000);
    for (const x of [120, 100, 120, 100, 120]) over(x);
    expect(log).toEqual(["act sway"]);
    advance(3100);
    for (const x of [100, 120, 100]) over(x);
    expect(log).toEqual(["act sway", "act sway"]);
  });

  it("short runs, slow turns and the belly do not count", () => {
    const s = newStroke();
    expect(strokeAt(s, [100, 110, 100, 110, 100, 110], 0)).not.toContain(true);
    const slow = newStroke();
    strokeAt(slow, [100, 120, 100], 0);
    strokeAt(slow, [120], 1000);
    expect(strokeAt(slow, [100], 1300)).toEqual([false]);
    const belly = newStroke();
    for (const x of [100, 120, 100, 120, 100]) expect(strokeMove(belly, "belly", x, 0)).toBe(false);
    const noReaction = pointer({ canReact: () => false });
    for (const x of [100, 120, 100, 120, 100]) noReaction.p.move({ x, y: 0 }, 0, "head");
    expect(noReaction.log).toEqual([]);
  });
});

describe("dragging and dropping", () => {
  it("picks the reaction by the fall: crash, crashAgain within 180 s, wokenUp, phew, land", () => {
    const at = { canReact: true, sleepy: false, now: 500_000, lastCrashAt: -Infinity };
    const cases: Array<[number, Partial<typeof at>, unknown]> = [
      [260, {}, { story: "crash", voice: "surprised" }],
      [260, { lastCrashAt: 400_000 }, { story: "crashAgain", voice: "surprised" }],
      [260, { lastCrashAt: 300_000 }, { story: "crash", voice: "surprised" }],
      [100, { sleepy: true }, { story: "wokenUp", voice: "sleepy" }],
      [110, {}, { story: "phew", voice: "surprised" }],
      [109, {}, { act: "land" }],
      [400, { canReact: false }, { act: "land" }],
    ];
    for (const [drop, over, want] of cases) expect(dropReaction(drop, { ...at, ...over }), `${drop} ${JSON.stringify(over)}`).toEqual(want);
  });

  it("a drag dangles the robot, hands the window to the pointer and reacts to the drop", async () => {
    const { p, log, advance } = pointer({ settle: async () => 260 });
    await p.drag();
    expect(log).toEqual(["act dangle held unsettled", "cancel false", "window drag", "falling awake false", "speak drops surprised", "story crash", "drag over"]);
    log.length = 0;
    advance(60_000);
    await p.drag();
    expect(log.at(-2)).toBe("story crashAgain");
    log.length = 0;
    advance(200_000);
    await p.drag();
    expect(log.at(-2)).toBe("story crash");
  });

  it("a sleeping robot wakes when picked up; a failed drag or settle lands", async () => {
    const sleepy = pointer({ sleepy: () => true, settle: async () => 80 });
    await sleepy.p.drag();
    expect(sleepy.log).toEqual([
      "woke up",
      "falling awake true",
      "act dangle held unsettled",
      "cancel false",
      "window drag",
      "falling awake false",
      "speak drops sleepy",
      "story wokenUp",
      "drag over",
    ]);
    for (const over of [{ startDrag: () => Promise.reject(new Error("no")) }, { settle: () => Promise.reject(new Error("no")) }]) {
      const failed = pointer(over);
      await failed.p.drag();
      // The keyboard goes back after a failed drag too.
      expect(failed.log.slice(-3)).toEqual(["falling awake false", "act land", "drag over"]);
    }
    const odd = pointer({ settle: async () => Number.NaN });
    await odd.p.drag();
    expect(odd.log.slice(-2)).toEqual(["act land", "drag over"]);
  });
});

describe("the cursor watch", () => {
  it("starts the catch only after the cursor was farther than 240 px, and not before the last catch is over", () => {
    const { p, log, advance } = pointer();
    expect(p.watchCursor({ x: 100, y: 0 })).toBe(true);
    expect(log).toEqual(["story catch"]);
    const readyAt = p.watch.readyAt;
    expect(readyAt).toBeGreaterThan(1_000_000 + 15_000);
    // Still close: no new approach until the cursor has been away.
    expect(p.watchCursor({ x: 90, y: 0 })).toBe(false);
    expect(p.watchCursor({ x: 241, y: 0 })).toBe(false);
    expect(p.watch.away).toBe(true);
    expect(p.watchCursor({ x: 100, y: 0 })).toBe(false);
    advance(readyAt - 1_000_000);
    expect(p.watchCursor({ x: 100, y: 0 })).toBe(true);
    expect(log).toEqual(["story catch", "story catch"]);
  });

  it("ignores a cursor right on the head, counts none as away and 240 px as close", () => {
    const w = { away: true, readyAt: 0 };
    expect(cursorApproach(w, { x: 10, y: 10 }, 0)).toBe(false);
    expect(cursorApproach(w, { x: 240, y: 0 }, 0)).toBe(true);
    expect(cursorApproach(w, null, 0)).toBe(false);
    expect(w.away).toBe(true);
  });
});
