import { describe, expect, it } from "vitest";
import { activityMs } from "../activities";
import { expressions } from "../robot/faces";
import { props } from "../robot/draws";
import {
  breakIntro,
  catalogue,
  catchStory,
  expandById,
  expandStory,
  focusWorkStory,
  improvise,
  introStory,
  stillStory,
  varyStory,
  waterIntro,
  type Story,
  type StoryStep,
} from "./stories";
import { constant, script, seeded } from "./testRandom";

const acts = (story: Story | undefined) => story!.steps.map((s) => s.act);
const story = (id: string) => catalogue.find((s) => s.id === id)!;

describe("the catalogue", () => {
  it("holds the 54 stories in order, with their flags", () => {
    expect(catalogue).toHaveLength(54);
    expect(catalogue.slice(0, 8).map((s) => s.id)).toEqual(["inspect", "fidget", "balance", "climb", "victory", "trip", "sleepyStudy", "catch"]);
    expect(catalogue.slice(-4).map((s) => s.id)).toEqual(["observe", "rest", "stretch", "study"]);
    expect(new Set(catalogue.map((s) => s.id)).size).toBe(54);
    expect(catalogue.filter((s) => s.roaming).map((s) => s.id)).toEqual(["climb", "trip", "water", "patrol", "sneak", "stroll", "wander", "zoomies", "peekEdge", "moonwalk"]);
    expect(story("crash").outro!.map((s) => s.act)).toEqual(["shake", "hop"]);
    expect(story("crashAgain").outro!.map((s) => s.act)).toEqual(["shake"]);
    for (const s of catalogue) expect(s.label && s.icon, s.id).toBeTruthy();
  });

  it("uses only known activities, faces and props, also in every expanded and built story", () => {
    const built: Story[] = [...catalogue, focusWorkStory(seeded(1)), waterIntro(), breakIntro("eyes")];
    for (let seed = 0; seed < 40; seed++) {
      for (const s of catalogue) built.push(expandStory(s, seeded(seed * 100 + s.id.length)));
      built.push(catchStory({ x: 80, y: -20 }, seed % 2 === 0, seeded(seed)));
      built.push({ id: "improv", steps: improvise(seeded(seed)) });
    }
    const faces = new Set<string>(expressions);
    const known = new Set<string>(props);
    for (const s of built) {
      for (const step of [...s.steps, ...(s.outro ?? [])]) {
        expect(Object.prototype.hasOwnProperty.call(activityMs, step.act), `${s.id}: ${step.act}`).toBe(true);
        if (step.face) expect(faces.has(step.face), `${s.id}: ${step.face}`).toBe(true);
        if (step.prop) expect(known.has(step.prop), `${s.id}: ${step.prop}`).toBe(true);
        expect(step.ms, `${s.id}: ${step.act}`).toBeGreaterThan(0);
      }
    }
    expect(expressions).toHaveLength(25);
  });
});

describe("expandStory", () => {
  // The first number is the variant roll; 0.999 afterwards turns every other
  // chance off (no face change, glance or flourish; heading right).
  const rows: Array<[string, number, string[]]> = [
    ["climb", 0.5, ["walk", "determined", "climb", "struggle", "fall", "land", "stomp", "sit", "breathe", "standUp", "none"]],
    ["climb", 0.8, ["walk", "determined", "climb", "struggle", "fall", "land", "stomp", "determined", "climb", "struggle", "fall", "land", "sit", "breathe", "standUp", "none"]],
    ["book", 0.5, ["read", "bookFlip", "read", "putAway", "standUp", "none"]],
    ["dance", 0.5, ["dance", "proud", "none"]],
    ["plane", 0.5, ["fold", "planeFly", "proud", "none"]],
    ["sip", 0.5, ["sip", "calm", "relief", "putAway", "none"]],
    ["hum", 0.1, ["sway", "none"]],
    ["hum", 0.3, ["tapFoot", "none"]],
    ["hum", 0.7, ["sway", "tapFoot", "none"]],
    ["kick", 0.2, ["none", "kick", "lookFar", "proud", "none"]],
    ["hop", 0.2, ["hop", "wink", "none"]],
    ["sneeze", 0.1, ["none", "sniff", "none", "scratch", "none"]],
    ["sneeze", 0.3, ["none", "sniff", "sneeze", "sniff", "sneeze", "startle", "innocent", "none"]],
    ["sneeze", 0.5, ["none", "sniff", "sneeze", "startle", "innocent", "none"]],
    ["hiccup", 0.2, ["none", "hiccup", "none", "hiccup", "none", "hiccup", "innocent", "none"]],
    ["knock", 0.1, ["knock", "none", "wave", "none"]],
    ["knock", 0.5, ["knock", "none", "love", "none"]],
    ["knock", 0.9, ["knock", "none", "innocent", "none"]],
    ["moonwalk", 0.1, ["none", "moonwalk", "trip", "brushOff", "none"]],
    ["workout", 0.1, ["squat", "sit", "standUp", "none"]],
    ["airGuitar", 0.1, ["airGuitar", "proud", "none"]],
    ["boxing", 0.1, ["punch", "dizzy", "shake", "none"]],
    ["meditate", 0.1, ["meditate", "startle", "meditate", "standUp", "none"]],
    ["butterfly", 0.1, ["none", "track", "love", "none"]],
    ["ball", 0.1, ["dribble", "walk", "none", "juggle", "bonk", "dizzy", "hop", "none"]],
    ["ball", 0.4, ["dribble", "kick", "lookFar", "walk", "none", "juggle", "hugBall", "putAway", "none"]],
    ["ball", 0.7, ["dribble", "walk", "none", "juggle", "hugBall", "putAway", "none"]],
    ["wokenUp", 0.1, ["land", "startle", "none", "none", "none", "yawn", "stretch", "shake", "none"]],
    ["phew", 0.1, ["land", "none", "shake", "none"]],
    ["patrol", 0.1, ["none", "walk", "lookFar", "proud", "none"]],
    ["wander", 0.9, ["none", "walk", "none", "walk", "inspect", "none", "none"]],
    ["wander", 0.5, ["none", "walk", "inspect", "none", "none"]],
    ["rest", 0.5, ["sit", "none", "standUp", "none"]],
    ["draw", 0.5, ["doodle", "showDrawing", "proud", "putAway", "standUp", "none"]],
    ["crash", 0.5, ["splat", "none", "cry", "standUp", "sob", "walk", "sit", "sulk", "wipe", "none", "standUp", "shake", "hop", "none"]],
    ["crashAgain", 0.5, ["splat", "none", "cry", "standUp", "wipe", "stomp", "crossArms", "none", "shake", "none"]],
  ];
  it.each(rows)("%s with roll %s", (id, r, expected) => {
    const out = expandById(id, script([r]))!;
    expect(acts(out)).toEqual(expected);
    expect(out.outro).toBeUndefined();
    const last = out.steps[out.steps.length - 1];
    expect(last).toEqual({ act: "none", ms: 650, pose: "stand", facing: "front", face: "neutral" });
  });

  it("carries the variant's own details: ball's longer-range walk, wander's turn back, sneeze's short one, the put-away prop", () => {
    const ball = expandById("ball", script([0.4, 0.999, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5]))!;
    // ball's walk dx 160 x heading right x (0.8 + 0.5 x 0.4)
    expect(ball.steps[3].motion!.dx).toBe(160);
    expect(ball.steps[7]).toMatchObject({ act: "putAway", ms: 900, prop: "ball" });
    const wander = expandById("wander", script([0.9]), 1)!;
    expect(wander.steps[3].motion!.dx).toBeLessThan(0);
    expect(wander.steps[1].motion!.dx).toBeGreaterThan(0);
    const draw = expandById("draw", script([0.5]))!;
    expect(draw.steps[3]).toMatchObject({ act: "putAway", prop: "drawing", pose: "sit" });
  });

  it("stretches the slow acts more than the others", () => {
    // observe: look 2600 (x 0.94 + 0.99 x 0.12), none 1500 (x 0.75 + 0.99 x 0.6)
    const out = expandById("observe", constant(0.99))!;
    expect(out.steps.map((s) => [s.act, s.ms])).toEqual([
      ["look", Math.round(2600 * (0.94 + 0.99 * 0.12))],
      ["none", Math.round(1500 * (0.75 + 0.99 * 0.6))],
      ["none", 650],
    ]);
  });

  it("copies motions and mirrors the walks and looks of the stories that turn with the heading", () => {
    const left = expandStory(story("wander"), constant(0.5), -1);
    expect(left.steps[0].look!.x).toBeCloseTo(-0.7);
    expect(left.steps[1].motion!.dx).toBeCloseTo(-100);
    const right = expandStory(story("wander"), constant(0.5), 1);
    expect(right.steps[1].motion!.dx).toBeCloseTo(100);
    // Other stories keep their looks; climbs may reach the screen edge.
    expect(expandStory(story("inspect"), constant(0.99), -1).steps[0].look).toEqual({ x: -0.2, y: 0.7 });
    const climb = expandStory(story("climb"), constant(0.99));
    expect(climb.steps.filter((s) => s.motion).every((s) => s.motion!.atEdge)).toBe(true);
    // The catalogue is never changed.
    expect(story("wander").steps[1].motion).toEqual({ dx: 100 });
    expect(story("climb").steps[2].motion).toEqual({ dx: 0, lift: 90 });
    climb.steps[2].motion!.dx = 999;
    expect(story("climb").steps[2].motion!.dx).toBe(0);
  });

  it("gives improv no variation but still the closing step", () => {
    // All zeros: improvise answers none, kick, hop, innocent; a flourish or
    // glance would have been added to any other story.
    expect(improvise(constant(0)).map((s) => s.act)).toEqual(["none", "kick", "hop", "innocent"]);
    expect(acts(expandById("improv", constant(0)))).toEqual(["none", "kick", "hop", "innocent", "none"]);
    expect(acts(expandById("hop", constant(0)))).toEqual(["none", "hop", "wink", "innocent", "none"]);
  });

  it("adds the opening glance only to a short story that stays put, holds nothing and stands", () => {
    const look = (extra: Partial<StoryStep>): StoryStep[] => [{ act: "look", ms: 1000, ...extra }];
    const cases: Array<[string, StoryStep[], boolean]> = [
      ["plain", look({}), true],
      ["moves", look({ motion: { dx: 40 } }), false],
      ["holds a prop", look({ prop: "mug" }), false],
      ["sits", look({ pose: "sit" }), false],
      ["starts with none", [{ act: "none", ms: 1000 }], false],
      ["four steps", [...look({}), ...look({}), ...look({}), ...look({})], false],
    ];
    for (const [name, steps, glance] of cases) {
      const copy = steps.map((s) => ({ ...s }));
      const first = copy[0];
      varyStory(copy, { id: "x", steps }, constant(0.1));
      expect(copy[0] !== first, name).toBe(glance);
      if (glance) expect(copy[0]).toMatchObject({ act: "none", look: { x: -(0.4 + 0.1 * 0.4), y: 0.1 * 0.6 - 0.4 }, face: "curious" });
    }
  });

  it("varies faces from their lists and closes with a flourish the story does not already have", () => {
    const steps: StoryStep[] = [{ act: "nod", ms: 900, face: "happy" }, { act: "kick", ms: 1100, face: "happy" }];
    // 0.3 < 0.35 changes the nod's face to happy's list[1]; kick is never varied.
    varyStory(steps, { id: "x", calm: true, steps }, script([0.3, 0.3, 0.99, 0.2, 0.4, 0.5]));
    expect(steps[0].face).toBe("content");
    expect(steps[1].face).toBe("happy");
    // calm list without nod: wink, shake, scratch; 0.4 picks shake, lasting 1000 x (0.8 + 0.5 x 0.3)
    expect(steps[2]).toEqual({ act: "shake", ms: 950 });
  });
});

describe("built stories", () => {
  it("catchStory aims its chase steps, takes the drawn ending and stands still without roaming", () => {
    const out = catchStory({ x: 150, y: -40 }, false, script([0.5], 0.999));
    expect(acts(out)).toEqual([
      "none", "crouch", "pounce", "grab", "celebrate", "love", "trip", "brushOff", "none", "crouch", "pounce", "grab", "celebrate", "love", "stomp", "crossArms", "none",
    ]);
    expect(out.steps.every((s) => !s.motion)).toBe(true);
    for (const s of out.steps.filter((s) => s.chase)) expect(s.look).toEqual({ x: 1, y: -0.4 });
    const roaming = catchStory({ x: 0, y: 0 }, true, script([0.99]));
    expect(roaming.steps.filter((s) => s.motion).length).toBe(2);
    expect(roaming.steps.filter((s) => s.ifCaught).length).toBe(4);
    expect(acts(catchStory({ x: 0, y: 0 }, true, script([0.1])))).toContain("miss");
  });

  it("focusWorkStory is a four-step desk loop without closing steps", () => {
    const out = focusWorkStory(constant(0.5));
    expect(out).toMatchObject({ id: "focusWork", calm: true });
    expect(out.steps.map((s) => [s.act, s.ms, s.prop, s.pose])).toEqual([
      ["type", 4250, "desk", "sit"],
      ["none", 2250, "desk", "sit"],
      ["type", 4250, "desk", "sit"],
      ["none", 2250, "desk", "sit"],
    ]);
  });

  it("under reduced motion a story is one still step: the first with a prop, else the last", () => {
    expect(stillStory(expandById("water", script([0.5]))!).steps).toEqual([
      { act: "walk", ms: 3500, prop: "cooler", pace: 2, face: "happy" },
    ]);
    expect(stillStory(story("hum")).steps).toEqual([{ act: "tapFoot", ms: 3500 }]);
  });

  it("intros are plain copies of the catalogue stories", () => {
    const water = waterIntro();
    expect(water.steps).toEqual(story("water").steps);
    water.steps[0].ms = 1;
    expect(story("water").steps[0].ms).toBe(600);
    expect([breakIntro("eyes"), breakIntro("stretch"), breakIntro("break"), breakIntro("move")].map((s) => s.id)).toEqual([
      "eyesBreak",
      "stretchBreak",
      "stretchBreak",
      "moveBreak",
    ]);
    expect(introStory("nope")).toBeUndefined();
  });
});
