import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PetBounds } from "../../shared";
import { resolveMotion } from "./runner";
import { StoryRunner } from "./runner";
import { createStageAdapter, motionArgs, previewCss, readTranslate, type AdapterDeps, type Offset } from "./stage";
import { catchStory, expandById, type Story, type StoryStep } from "./stories";
import { script } from "./testRandom";

const room = (left: number, right: number, maxLift = 300, lift = 0): PetBounds => ({ left, right, maxLift, lift });
const walk = (dx: number, extra: Partial<StoryStep> = {}): StoryStep => ({ act: "walk", ms: 1000, motion: { dx }, ...extra });

describe("resolveMotion", () => {
  const cases: Array<[string, StoryStep, PetBounds, number, Partial<StoryStep> & { dx?: number; lift?: number }]> = [
    ["dx 300 at size 96", walk(300), room(500, 500), 96, { ms: 6250, dx: 300, facing: "right", pace: 48 / 42 }],
    ["dx 300 at size 144", walk(300), room(500, 500), 144, { ms: 4167, dx: 300 }],
    ["dx 3: the shortest walk, slowest pace", walk(3), room(500, 500), 96, { ms: 450, pace: 0.25, act: "walk" }],
    ["nearest edge without room becomes a look", walk(0, { motion: { dx: 0, edge: "nearest" } }), room(0, 400), 96, { act: "look", dx: 0, ms: 450 }],
    ["20 px right, 200 left: dx 100 turns left", walk(100), room(200, 20), 96, { dx: -100, facing: "left" }],
    ["no room either way: clamped to none", walk(100), room(0, 0), 96, { dx: 0, act: "look" }],
    ["far edge", walk(0, { motion: { dx: 0, edge: "far" } }), room(120, 40), 96, { dx: -120 }],
    ["centre", walk(0, { motion: { dx: 0, edge: "center" } }), room(120, 40), 96, { dx: -40 }],
    ["beyond the side counts as no room", walk(0, { motion: { dx: 0, edge: "right" } }), room(300, -30), 96, { dx: 0, act: "look" }],
    ["sneak pace", { act: "sneak", ms: 2200, motion: { dx: 50 } }, room(500, 500), 96, { ms: 2000, pace: 1 }],
    ["lift within maxLift", { act: "climb", ms: 2500, motion: { dx: 0, lift: 145 } }, room(0, 0, 100), 96, { lift: 100, ms: 2500 }],
    ["a negative maxLift lifts nothing", { act: "climb", ms: 2500, motion: { dx: 0, lift: 90 } }, room(0, 0, -40), 96, { lift: 0 }],
    ["climbing at the edge faces it", { act: "climb", ms: 2500, motion: { dx: 0, lift: 90, atEdge: true } }, room(10, 400), 96, { facing: "left" }],
  ];
  it.each(cases)("%s", (_name, step, bounds, size, want) => {
    const out = resolveMotion(step, bounds, size);
    const { dx, lift, ...rest } = want;
    expect(out).toMatchObject(rest);
    if (dx !== undefined) expect(out.motion!.dx).toBeCloseTo(dx, 6);
    if (lift !== undefined) expect(out.motion!.lift).toBe(lift);
    expect(out.motion!.lift).toBeGreaterThanOrEqual(0);
    if (out.act === "walk") expect(out.motion!.ease).toBe("linear");
  });

  it("keeps every move the page sends inside the native ranges", () => {
    expect(motionArgs(20_000, -5, 20, 50)).toEqual({ dx: 12_000, lift: 0, ms: 100, robotSize: 70 });
    expect(motionArgs(Number.NaN, 20_000, 90_000, 400)).toEqual({ dx: 0, lift: 10_000, ms: 60_000, robotSize: 180 });
  });
});

type Call = { cmd: string; args: unknown[] };

/** The native side as the stage adapter sees it: a motion engine with tokens, a window with a lift. */
function fakeDesktop(opts: { cursor?: Offset | null; refuse?: boolean; stopFails?: boolean; bounds?: PetBounds } = {}) {
  const calls: Call[] = [];
  // The page was not the first to stop the engine.
  let generation = 3;
  let lift = 0;
  let running: ((done: boolean) => void) | null = null;
  const frames: Array<{ act: string | null; index: number; step: StoryStep | null }> = [];
  const deps: AdapterDeps = {
    desktop: true,
    commands: {
      motionStop: async (settle) => {
        calls.push({ cmd: "pet_motion_stop", args: [settle] });
        if (opts.stopFails) throw new Error("window error: gone");
        generation++;
        running?.(false);
        running = null;
        return generation;
      },
      bounds: async (size, edge) => {
        calls.push({ cmd: "pet_bounds", args: [size, edge] });
        return { ...(opts.bounds ?? room(200, 200, 300)), lift };
      },
      motion: (token, dx, l, ms, ease, size, edge) => {
        calls.push({ cmd: "pet_motion", args: [token, dx, l, ms, ease, size, edge] });
        if (opts.refuse || token !== generation) return Promise.resolve(false);
        return new Promise<boolean>((resolve) => {
          running = resolve;
          // The window is up there as soon as the climb is under way.
          lift = l;
          setTimeout(() => {
            if (running === resolve) {
              running = null;
              resolve(true);
            }
          }, ms);
        });
      },
    },
    options: () => ({ robotSize: 96, roam: true, cursor: async () => opts.cursor ?? null }),
    mounted: () => true,
    showFrame: ({ step, index }) => void frames.push({ act: step?.act ?? null, index, step }),
    preview: { get: () => ({ x: 0, y: 0, ms: 0, ease: "soft" }), set: () => undefined },
    box: () => null,
    transform: () => null,
    viewport: () => ({ width: 1000, height: 800 }),
    sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
  };
  const adapter = createStageAdapter(deps);
  const runner = new StoryRunner(adapter);
  const play = (story: Story) => {
    adapter.begin(story);
    return runner.run(story);
  };
  return { calls, frames, runner, adapter, play };
}

const motions = (calls: Call[]) => calls.filter((c) => c.cmd === "pet_motion").map((c) => c.args);
const shown = (frames: Array<{ act: string | null }>) => frames.map((f) => f.act).filter((a) => a !== null);

describe("the story runner on the desktop stage", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("cancelled during a 90 px climb, drops the robot to the floor with the fall easing over 450 ms", async () => {
    const d = fakeDesktop();
    const story: Story = { id: "climb", steps: [{ act: "climb", ms: 2500, motion: { dx: 0, lift: 90, atEdge: true } }, { act: "struggle", ms: 1100 }] };
    const done = d.play(story);
    await vi.advanceTimersByTimeAsync(1000);
    expect(motions(d.calls)).toEqual([[4, 0, 90, 2500, "soft", 96, true]]);
    d.calls.length = 0;
    const stopped = d.runner.cancel(true);
    await vi.advanceTimersByTimeAsync(450);
    await stopped;
    await done;
    expect(d.calls).toEqual([
      { cmd: "pet_motion_stop", args: [false] },
      { cmd: "pet_bounds", args: [96, true] },
      { cmd: "pet_motion", args: [5, 0, 0, 450, "fall", 96, true] },
    ]);
    expect(d.frames.at(-1)!.step).toBeNull();
    expect(shown(d.frames)).toEqual(["climb"]);
  });

  it("plays every step for its time, turns before a walk and settles at the end", async () => {
    const d = fakeDesktop();
    const story: Story = { id: "wander", roaming: true, steps: [{ act: "none", ms: 500, prop: "ball" }, walk(96), { act: "inspect", ms: 800 }] };
    const done = d.play(story);
    await vi.advanceTimersByTimeAsync(10);
    expect(shown(d.frames)).toEqual(["none"]);
    await vi.advanceTimersByTimeAsync(500);
    // The turn: a still frame looking the way it will walk, holding what it held.
    expect(d.frames.at(-1)!.step).toMatchObject({ act: "none", ms: 350, look: { x: 0.45, y: 0 }, prop: "ball" });
    expect(d.frames.at(-1)!.step!.motion).toBeUndefined();
    await vi.advanceTimersByTimeAsync(350);
    expect(d.frames.at(-1)!.step).toMatchObject({ act: "walk", ms: 2000, facing: "right" });
    await vi.advanceTimersByTimeAsync(2000);
    // A step without its own facing keeps the way a roaming story last walked.
    expect(d.frames.at(-1)!.step).toMatchObject({ act: "inspect", facing: "right" });
    await vi.advanceTimersByTimeAsync(800);
    await done;
    expect(d.frames.at(-1)!.step).toBeNull();
    expect(d.calls.map((c) => c.cmd)).toEqual(["pet_motion_stop", "pet_bounds", "pet_bounds", "pet_motion", "pet_motion_stop", "pet_bounds"]);
  });

  it("after a catch runs only the steps for a catch, then ends without its closing steps", async () => {
    const caught = fakeDesktop({ cursor: { x: 10, y: 5 } });
    const story = catchStory({ x: 60, y: 0 }, true, script([0.1], 0.999));
    const done = caught.play(story);
    await vi.advanceTimersByTimeAsync(60_000);
    await done;
    expect(shown(caught.frames)).toEqual(["none", "crouch", "pounce", "grab", "celebrate", "love"]);
    // The leap aimed at the cursor: 10 x 0.9.
    expect(motions(caught.calls)[0][1]).toBeCloseTo(9);

    const missed = fakeDesktop({ cursor: null });
    const again = missed.play(catchStory({ x: 60, y: 0 }, true, script([0.1], 0.999)));
    await vi.advanceTimersByTimeAsync(60_000);
    await again;
    expect(shown(missed.frames)).toEqual(["none", "crouch", "pounce", "grab", "miss", "none", "crouch", "pounce", "grab", "stomp", "crossArms", "none"]);
    // Without a cursor the leap goes nowhere.
    expect(motions(missed.calls).map((m) => m[1])).toEqual([0, 0]);
  });

  it("a refused move ends its story with 'Movement interrupted' and settles", async () => {
    const d = fakeDesktop({ refuse: true });
    const story: Story = { id: "trip", roaming: true, steps: [walk(75), { act: "trip", ms: 900 }] };
    const done = d.play(story);
    const failed = expect(done).rejects.toThrow("Movement interrupted");
    await vi.advanceTimersByTimeAsync(5000);
    await failed;
    expect(shown(d.frames)).toEqual(["none", "walk"]);
    expect(d.calls.slice(-2).map((c) => [c.cmd, c.args[0]])).toEqual([
      ["pet_motion_stop", false],
      ["pet_bounds", 96],
    ]);
  });

  it("a failed stop keeps the stale token, so the next move is refused and its story ends", async () => {
    const d = fakeDesktop({ stopFails: true });
    const done = d.play({ id: "wander", steps: [walk(40), { act: "inspect", ms: 500 }] });
    const failed = expect(done).rejects.toThrow("Movement interrupted");
    await vi.advanceTimersByTimeAsync(5000);
    await failed;
    expect(motions(d.calls)[0][0]).toBe(0);
    expect(d.adapter.state.token).toBe(0);
    expect(shown(d.frames)).not.toContain("inspect");
  });

  it("with walking off, moves nothing and walks become looks", async () => {
    const deps = { robotSize: 96, roam: false, cursor: async () => null };
    const adapter = createStageAdapter({
      desktop: true,
      commands: { motionStop: async () => 1, bounds: async () => room(100, 100), motion: async () => true },
      options: () => deps,
      mounted: () => true,
      showFrame: () => undefined,
      preview: { get: () => ({ x: 0, y: 0, ms: 0, ease: "soft" }), set: () => undefined },
      box: () => null,
      transform: () => null,
      viewport: () => ({ width: 0, height: 0 }),
      sleep: async () => undefined,
    });
    const step = await adapter.prepare!(walk(80));
    expect(step).toMatchObject({ act: "look" });
    expect(step!.motion).toBeUndefined();
    const story = expandById("climb", script([0.5]))!;
    for (const s of story.steps) expect((await adapter.prepare!(s))?.motion).toBeUndefined();
  });
});

describe("the browser stage", () => {
  it("moves by a CSS transform with the step's easing", () => {
    expect(previewCss(true, { x: 5, y: 0, ms: 100, ease: "soft" })).toBeUndefined();
    expect(previewCss(false, { x: 42, y: -90, ms: 450, ease: "fall" })).toEqual({
      transform: "translate(42px, -90px)",
      transition: "transform 450ms cubic-bezier(.55,0,1,1)",
    });
    expect(previewCss(false, { x: 0, y: 0, ms: 0, ease: "linear" })!.transition).toBe("none");
    expect(readTranslate("matrix(1, 0, 0, 1, 42.5, -3)")).toEqual({ x: 42.5, y: -3 });
    expect(readTranslate("none")).toBeNull();
  });

  it("a walk slides the stage, and a stop from a lift drops it to the floor over 450 ms", async () => {
    vi.useFakeTimers();
    try {
      let preview = { x: 0, y: 0, ms: 0, ease: "soft" as const as "soft" | "fall" | "linear" };
      const set: Array<typeof preview> = [];
      const box = { left: 440, width: 125, top: 0, height: 100 } as DOMRect;
      const adapter = createStageAdapter({
        desktop: false,
        commands: { motionStop: async () => 7, bounds: async () => room(0, 0), motion: async () => false },
        options: () => ({ robotSize: 96, roam: true, cursor: async () => null }),
        mounted: () => true,
        showFrame: () => undefined,
        preview: { get: () => preview, set: (p) => (set.push(p), (preview = p)) },
        box: () => box,
        transform: () => `matrix(1, 0, 0, 1, ${preview.x}, ${preview.y})`,
        viewport: () => ({ width: 1000, height: 700 }),
        sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
      });
      const runner = new StoryRunner(adapter);
      const story: Story = { id: "climb", steps: [walk(0, { motion: { dx: 0, edge: "right" } }), { act: "climb", ms: 2500, motion: { dx: 0, lift: 90 } }] };
      adapter.begin(story);
      const done = runner.run(story);
      await vi.advanceTimersByTimeAsync(360);
      // centre 502.5, margin 98.08: room on the right 399.42
      expect(preview.x).toBeCloseTo(1000 - 502.5 - 98.08, 6);
      await vi.advanceTimersByTimeAsync(8400);
      expect(preview.y).toBe(-90);
      const stopped = runner.cancel(true);
      await vi.advanceTimersByTimeAsync(449);
      let settled = false;
      void stopped.then(() => (settled = true));
      await vi.advanceTimersByTimeAsync(0);
      expect(settled).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      await stopped;
      await done;
      expect(set.at(-1)).toMatchObject({ y: 0, ms: 450, ease: "soft" });
      expect(adapter.state.token).toBe(7);
    } finally {
      vi.useRealTimers();
    }
  });
});
