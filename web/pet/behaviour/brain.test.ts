import { describe, expect, it } from "vitest";
import { createBrain, energyAt, idleDelay, idleGap, noteStoryStarted, pickStory, storyWeights, traits, type IdleContext } from "./brain";
import { catalogue } from "./stories";
import { constant, script, seeded } from "./testRandom";

const context: IdleContext = { roam: true, resting: false, focus: false, chattiness: "normal", hour: 10 };
const roaming = new Set(catalogue.filter((s) => s.roaming).map((s) => s.id));

/** Lets the brain run on its own for n stories: pick, start, wait the pause. */
function live(n: number, ctx: IdleContext, seed: number) {
  const random = seeded(seed);
  const brain = createBrain(0);
  let now = 0;
  const started: Array<{ id: string; at: number }> = [];
  for (let i = 0; i < n; i++) {
    now += idleDelay(brain, ctx, now, random);
    const story = pickStory(brain, ctx, now, random);
    if (!story) continue;
    noteStoryStarted(brain, story.id, now, random);
    started.push({ id: story.id, at: now });
    now += story.steps.reduce((sum, s) => sum + s.ms, 0);
  }
  return { brain, started };
}

describe("the idle brain", () => {
  it("has traits for the 46 stories it knows and none for the reactions", () => {
    expect(Object.keys(traits)).toHaveLength(46);
    for (const id of ["crash", "crashAgain", "wokenUp", "phew", "water", "eyesBreak", "stretchBreak", "moveBreak"]) expect(traits[id]).toBeUndefined();
    const brain = createBrain(0);
    const before = structuredClone(brain);
    noteStoryStarted(brain, "crash", 5000, constant(0.5));
    expect(brain).toEqual(before);
  });

  it("after a quiet non-moment story outside a bout, picks only moment stories for 22 to 45 s", () => {
    for (const [u, gap] of [
      [0, 22_000],
      [0.5, 33_500],
      [0.999, 44_977],
    ]) {
      const brain = createBrain(0);
      // bout roll 0 (no bout), then the pause roll u
      noteStoryStarted(brain, "sip", 10_000, script([0, u], 0.5));
      expect(brain.bout).toBe(0);
      expect(brain.nextAdventure).toBeCloseTo(10_000 + gap, -1);
      const early = storyWeights(brain, context, brain.nextAdventure - 1);
      expect(early.length).toBeGreaterThan(0);
      expect(early.every(([id]) => traits[id].moment)).toBe(true);
      expect(storyWeights(brain, context, brain.nextAdventure).some(([id]) => !traits[id].moment)).toBe(true);
    }
  });

  it("a bout lets the next adventures come at once, and an effort of 0.2 or more ends it", () => {
    const brain = createBrain(0);
    noteStoryStarted(brain, "plane", 1000, script([0.999], 0.5));
    expect(brain.bout).toBeGreaterThan(0);
    expect(brain.nextAdventure).toBe(1000);
    const bout = brain.bout;
    noteStoryStarted(brain, "sneak", 30_000, constant(0.5));
    expect(brain.bout).toBe(bout - 1);
    noteStoryStarted(brain, "zoomies", 60_000, constant(0.5));
    expect(brain.bout).toBe(0);
    expect(brain.nextAdventure).toBeGreaterThanOrEqual(60_000 + 22_000);
  });

  it("never repeats a story within six, nor a family twice running", () => {
    for (const seed of [1, 2, 3]) {
      const { started } = live(300, context, seed);
      expect(started.length).toBeGreaterThan(200);
      for (let i = 1; i < started.length; i++) {
        const window = started.slice(Math.max(0, i - 6), i).map((s) => s.id);
        expect(window, `${started[i].id} at ${i}`).not.toContain(started[i].id);
        expect(traits[started[i].id].family).not.toBe(traits[started[i - 1].id].family);
      }
    }
  });

  it("during focus always works at the desk, with pauses 2.5 times longer", () => {
    const brain = createBrain(0);
    const focus = { ...context, focus: true };
    for (let i = 0; i < 5; i++) expect(pickStory(brain, focus, i * 1000, seeded(i))!.id).toBe("focusWork");
    brain.bout = 2; // a bout does not shorten focus pauses
    for (const u of [0.1, 0.5, 0.9]) {
      const plain = idleDelay({ ...brain, bout: 0 }, context, 0, constant(u));
      expect(idleDelay(brain, focus, 0, constant(u)) / plain).toBeCloseTo(2.5, 2);
    }
  });

  it("when quiet, pauses 1.6 times longer and weighs stories that are not calm 0.4 times", () => {
    const brain = createBrain(0);
    const quiet = { ...context, chattiness: "quiet" as const };
    for (const u of [0.1, 0.9]) expect(idleDelay(brain, quiet, 0, constant(u)) / idleDelay(brain, context, 0, constant(u))).toBeCloseTo(1.6, 2);
    expect(idleDelay(brain, { ...context, chattiness: "chatty" }, 0, constant(0.5)) / idleDelay(brain, context, 0, constant(0.5))).toBeCloseTo(0.8, 2);
    const normal = new Map(storyWeights(brain, context, 0));
    const calm = new Set(catalogue.filter((s) => s.calm).map((s) => s.id));
    for (const [id, w] of storyWeights(brain, quiet, 0)) expect(w / normal.get(id)!, id).toBeCloseTo(calm.has(id) ? 1 : 0.4, 6);
  });

  it("keeps energy at 0.15 or more and brings it half-way back in about 166 s", () => {
    const brain = createBrain(0);
    for (let i = 0; i < 20; i++) noteStoryStarted(brain, "zoomies", 1000 + i, constant(0.5));
    expect(brain.energy).toBe(0.15);
    const halfWay = energyAt(brain, 1019 + 166_000);
    expect(halfWay).toBeCloseTo((0.15 + 1) / 2, 2);
    expect(energyAt(brain, 1019 + 1_800_000)).toBeGreaterThan(0.999);
    // A tired robot waits longer.
    expect(idleDelay(brain, context, 1019, constant(0.5))).toBeGreaterThan(idleDelay(createBrain(0), context, 0, constant(0.5)));
  });

  it("picks no roaming story while walking is off", () => {
    const { started } = live(300, { ...context, roam: false }, 11);
    expect(started.filter((s) => roaming.has(s.id))).toEqual([]);
    const on = live(300, context, 11).started;
    expect(on.some((s) => roaming.has(s.id))).toBe(true);
  });

  it("weights follow-ups, the mood and the hour", () => {
    const brain = createBrain(0);
    brain.nextAdventure = 0;
    noteStoryStarted(brain, "wander", 100_000, script([0, 0.5, 0.999, 0.5]));
    // inspect follows wander for 60 s (x4)
    const follow = new Map(storyWeights(brain, context, 159_999));
    brain.last.set("wander", 99_999);
    const plain = new Map(storyWeights(brain, context, 159_999));
    expect(follow.get("inspect")! / plain.get("inspect")!).toBeCloseTo(4, 6);
    expect(follow.get("sip")).toBe(plain.get("sip"));
    const evening = new Map(storyWeights(createBrain(0), { ...context, hour: 20 }, 0));
    const noon = new Map(storyWeights(createBrain(0), { ...context, hour: 12 }, 0));
    expect(evening.get("meditate")! / noon.get("meditate")!).toBeCloseTo(1.4, 6);
  });

  it("turns the mood when its time is up, weighting mellow by tiredness", () => {
    const brain = createBrain(0);
    noteStoryStarted(brain, "observe", 149_999, constant(0.5));
    expect(brain.mood).toBe("curious");
    brain.energy = 0.15;
    noteStoryStarted(brain, "fidget", 150_000, constant(0.9));
    expect(brain.mood).toBe("mellow");
    expect(brain.moodUntil).toBeCloseTo(150_000 + 180_000 + 0.9 * 300_000, -1);
  });

  it("idleGap is 3.5 to 9.5 s, or 11 to 18 s", () => {
    expect(idleGap(constant(0))).toBe(3500);
    expect(idleGap(constant(0.8499999))).toBeCloseTo(9500, 0);
    expect(idleGap(constant(0.85))).toBe(11_000);
    expect(idleGap(constant(0.9999999))).toBeCloseTo(18_000, 0);
  });
});
