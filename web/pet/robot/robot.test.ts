import { describe, expect, it } from "vitest";
import { activities, activityMs } from "../activities";
import { activityFace, countdownFrame, countdownLabel, expressions, faceFor, gearIcon, PUPIL } from "./faces";
import { knowsPose, poseFor, restPose, springsAt, springsSettled, stepSprings, unwrapYaw } from "./pose";
import { hash, lifeSigns } from "./lifeSigns";
import { activityTime, atRest, FaceTracker, followGaze, frameDue, nextFrameDelay, wakeDelay, type FaceState, type RestInputs } from "./budget";

const pupils = (shapes: ReturnType<typeof faceFor>) =>
  shapes.filter((s) => s.kind === "ellipse" && s.fill === PUPIL) as { cx: number; cy: number }[];

describe("faces", () => {
  it("draws every expression, the gear and nothing empty", () => {
    for (const e of expressions) expect(faceFor(e, { x: 0, y: 0 }).length, e).toBeGreaterThan(1);
    expect(gearIcon()[0]).toMatchObject({ kind: "path", evenOdd: true });
  });

  it.each([
    ["thinking at gaze 0 looks up-left", "thinking", { x: 0, y: 0 }, [22 - 0.96, 25 - 1.3 - 1.12]],
    ["thinking keeps a given gaze", "thinking", { x: 1, y: 0 }, [22 + 1.6, 25 - 1.3]],
    ["neutral follows the gaze", "neutral", { x: -1, y: 1 }, [22 - 1.6, 25 - 1.3 + 1.6]],
    ["innocent looks straight up whatever the gaze", "innocent", { x: 1, y: 1 }, [22, 25 - 1.3 - 1.6]],
    ["sniffle looks down at least 0.4", "sniffle", { x: 1, y: -1 }, [22 + 0.8, 25 - 1.3 + 0.64]],
  ] as const)("%s", (_label, expression, look, [x, y]) => {
    const [left] = pupils(faceFor(expression, look));
    expect(left.cx).toBeCloseTo(x, 1);
    expect(left.cy).toBeCloseTo(y, 1);
  });

  it("gives every activity of the table its listed face or none", () => {
    const none = ["none", "walk", "look", "lookFar", "breathe", "hide", "crouch"];
    for (const a of activities) {
      if (none.includes(a)) expect(activityFace(a), a).toBeUndefined();
      else expect(expressions, a).toContain(activityFace(a));
    }
    expect([activityFace("nap"), activityFace("sulk"), activityFace("scratch"), activityFace("offer")]).toEqual(["sleeping", "sniffle", "thinking", "happy"]);
  });
});

describe("countdown face", () => {
  it.each([
    [90, "1:30", 15],
    [9, "9", 25],
    [42, "42", 22],
    [600, "10:00", 12],
  ])("%i s reads %s in size %i", (left, text, size) => {
    expect(countdownLabel(left)).toEqual({ text, size });
  });

  it("counts whole seconds up, pops each new second and eases the ring", () => {
    const c = { endsAt: 100_000, seconds: 90 };
    const start = countdownFrame(c, 10_000, false);
    expect(start).toMatchObject({ left: 90, pop: 1, moving: true, nextInMs: 1005 });
    expect(start.ring).toBeCloseTo(1, 5);
    const later = countdownFrame(c, 10_500, false);
    expect(later).toMatchObject({ left: 90, pop: 0, moving: false, nextInMs: 505 });
    expect(later.ring).toBeCloseTo(1, 5);
    const mid = countdownFrame(c, 11_100, false);
    expect(mid.left).toBe(89);
    expect(mid.ring).toBeGreaterThan(89 / 90);
    expect(mid.ring).toBeLessThan(90 / 90);
    expect(countdownFrame(c, 11_100, true)).toEqual({ left: 89, ring: 89 / 90, pop: 0, moving: false, nextInMs: 905 });
  });

  it("shows 0, never a negative number, once the end has passed", () => {
    for (const now of [100_000, 100_001, 160_000]) {
      expect(countdownFrame({ endsAt: 100_000, seconds: 30 }, now, false)).toEqual({ left: 0, ring: 0, pop: 0, moving: false, nextInMs: Infinity });
    }
  });
});

describe("poses", () => {
  it("knows a pose for every activity and keeps every channel a number", () => {
    for (const a of activities) {
      expect(knowsPose(a), a).toBe(true);
      const d = activityMs[a] / 1000;
      for (const t of [0, 0.4, d / 2, d]) {
        for (const v of Object.values(poseFor(a, "stand", "front", t, d))) expect(Number.isFinite(v), `${a} at ${t}`).toBe(true);
      }
    }
  });

  it.each([
    ["rest facing left turns 32°", () => poseFor("none", "stand", "left", 0, 0), { yaw: -32, nod: -2, armLO: 6 }],
    ["sitting bends and swings the arms", () => poseFor("none", "sit", "front", 0, 0), { sit: 1, armLF: 12, armRF: 12 }],
    ["walk faces its way", () => poseFor("walk", "stand", "right", 0, 0), { yaw: 62, bob: 0 }],
    ["walking front faces right", () => poseFor("walk", "stand", "front", 0, 0), { yaw: 62 }],
    ["sneak crouches and turns the head back", () => poseFor("sneak", "stand", "left", 0, 0), { yaw: -40, lean: 12, bob: -0.06, turn: 24, armLO: -8 }],
    ["held dangle uses p 0 and d 3 s", () => poseFor("dangle", "stand", "front", 0, 0), { armLO: 122, armLF: 15, squash: 1.04, nod: -6, y: 0.04 }],
    ["nod at a quarter cycle", () => poseFor("nod", "stand", "front", 1 / 8.8, 0.9), { nod: 14 }],
    ["spin halfway is one turn", () => poseFor("spin", "stand", "front", 0.85, 1.7), { yaw: 360, armLO: 80, y: 0.05 }],
    ["climb at the front shows its back", () => poseFor("climb", "stand", "front", 0, 2.5), { yaw: 180, armLF: 65, nod: -12 }],
    ["fall turns back to the front", () => poseFor("fall", "stand", "front", 0.65, 0.65), { yaw: 0, squash: 1.05 }],
    ["nap lies down", () => poseFor("nap", "stand", "front", 1.0, 5), { roll: 80, y: 0.5, x: -0.62, sit: 0 }],
    ["hide drops below the floor", () => poseFor("hide", "stand", "front", 0.5, 1), { y: -1.35, armLF: 140 }],
    ["pounce leaps", () => poseFor("pounce", "stand", "front", 0.6, 0.7), { y: 0.22, lean: 20, armLF: 150 }],
    ["cooler activities lean to the cooler's side", () => poseFor("fill", "stand", "front", 1, 3.4, -1), { x: -0.16, armLF: 62 }],
  ])("%s", (_label, make, expected) => {
    const q = make();
    for (const [k, v] of Object.entries(expected)) expect(q[k as keyof typeof q], k).toBeCloseTo(v, 2);
  });

  it("a held dangle swings over 3 s instead of standing still", () => {
    const a = poseFor("dangle", "stand", "front", 0.2, 0);
    const b = poseFor("dangle", "stand", "front", 0.6, 0);
    expect(a.legLF).not.toBeCloseTo(b.legLF, 1);
  });
});

describe("springs", () => {
  it("turns from 170° to −170° through 180°", () => {
    const state = springsAt({ ...restPose, yaw: 170 });
    const target = { ...restPose, yaw: -170 };
    unwrapYaw(state, target.yaw);
    expect(state.pose.yaw).toBe(-190);
    let min = state.pose.yaw;
    for (let i = 0; i < 120; i++) {
      stepSprings(state, target, 1 / 60);
      min = Math.min(min, state.pose.yaw);
      expect(Math.abs(state.pose.yaw)).toBeGreaterThan(160);
    }
    expect(min).toBeGreaterThan(-200);
    expect(state.pose.yaw).toBeCloseTo(-170, 1);
  });

  it("a 0.5 s gap advances only 0.1 s in 24 sub-steps", () => {
    const long = springsAt(restPose);
    const short = springsAt(restPose);
    const target = { ...restPose, armRO: 90 };
    expect(stepSprings(long, target, 0.5)).toBe(24);
    expect(stepSprings(short, target, 0.1)).toBe(24);
    expect(long.pose.armRO).toBe(short.pose.armRO);
    expect(stepSprings(springsAt(restPose), target, 1 / 60)).toBe(4);
    expect(stepSprings(springsAt(restPose), target, 0)).toBe(1);
  });

  it("settles within 0.02 and a velocity below 0.05", () => {
    const state = springsAt(restPose);
    const target = { ...restPose, nod: 12, squash: 0.9 };
    expect(springsSettled(state, target)).toBe(false);
    let frames = 0;
    while (!springsSettled(state, target) && frames < 600) {
      stepSprings(state, target, 1 / 30);
      frames++;
    }
    expect(frames).toBeGreaterThan(5);
    expect(frames).toBeLessThan(60);
  });
});

describe("life signs", () => {
  it.each([0.1, 3.7, 42])("seed %f: short phases with still gaps between them", (seed) => {
    let active = 0;
    let blinks = 0;
    let wasBlinking = false;
    const span = 120;
    for (let s = 0; s < span; s += 0.02) {
      const l = lifeSigns(s, seed);
      expect(l).toEqual(lifeSigns(s, seed));
      if (l.active) {
        active++;
        expect(l.nextIn).toBe(0);
        expect(Math.abs(l.breath)).toBeLessThanOrEqual(0.006);
        expect(Math.abs(l.sway)).toBeLessThanOrEqual(1.1);
        expect(Math.abs(l.lookX)).toBeLessThanOrEqual(0.6);
      } else {
        expect(l.nextIn).toBeGreaterThan(0);
        expect([l.blink, l.breath, l.sway, l.lookX]).toEqual([0, 0, 0, 0]);
        // Waking after nextIn lands inside the next phase.
        expect(lifeSigns(s + l.nextIn + 0.001, seed).active).toBe(true);
      }
      if (l.blink > 0.9 && !wasBlinking) blinks++;
      wasBlinking = l.blink > 0.9;
    }
    const cycle = 6 + 3 * hash(seed + 37);
    const share = (active * 0.02) / span;
    expect(share).toBeGreaterThan(3 / cycle - 0.05);
    expect(share).toBeLessThan(4.1 / cycle + 0.05);
    expect(blinks).toBeGreaterThanOrEqual(Math.floor(span / cycle) - 1);
  });
});

describe("render budget", () => {
  const rest: RestInputs = { clipPlaying: false, lifeActive: false, activityDone: true, springsSettled: true, faceFading: false, propFading: false, gazeSettled: true, countdownMoving: false };

  it("is at rest only when nothing at all moves", () => {
    expect(atRest(rest)).toBe(true);
    for (const [k, v] of Object.entries(rest)) expect(atRest({ ...rest, [k]: !v }), k).toBe(false);
  });

  it("draws at most every 33 ms, the first frame at once", () => {
    expect(frameDue(1000, null)).toBe(true);
    expect(frameDue(1016.7, 1000)).toBe(false);
    expect(frameDue(1033.4, 1000)).toBe(true);
    // 60 Hz animation frames give 30 frames a second, never more.
    let last: number | null = null;
    let frames = 0;
    for (let i = 0; i < 60; i++) {
      const now = i * (1000 / 60);
      if (frameDue(now, last)) {
        frames++;
        last = now;
      }
    }
    expect(frames).toBe(30);
  });

  // The loop on a display of `hz`: after each drawing (taking `work` ms) a
  // timer of nextFrameDelay, then the first display frame after it.
  function loop(hz: number, work: number, seconds = 1) {
    const vsync = 1000 / hz;
    const nextVsync = (t: number) => Math.floor(t / vsync + 1e-9) * vsync + vsync;
    let last: number | null = null;
    let now = 0;
    let frames = 0;
    let asked = 0;
    while (now < seconds * 1000) {
      asked++;
      if (frameDue(now, last)) {
        frames++;
        last = now;
        now += work;
      }
      now = nextVsync(now + nextFrameDelay(now, last));
    }
    return { frames, asked };
  }

  it.each([
    { hz: 60, work: 2, frames: 30 },
    { hz: 60, work: 20, frames: 30 },
    { hz: 120, work: 2, frames: 30 },
    { hz: 60, work: 40, frames: 20 },
    { hz: 60, work: 65, frames: 15 },
  ])("asks for an animation frame only when it draws: $hz Hz, $work ms a drawing", ({ hz, work, frames }) => {
    const r = loop(hz, work);
    expect(r.frames).toBe(frames);
    expect(r.asked).toBe(r.frames);
  });

  it("asks at once for the first frame and for a late one", () => {
    expect(nextFrameDelay(500, null)).toBe(0);
    expect(nextFrameDelay(1040, 1000)).toBe(0);
    expect(nextFrameDelay(1005, 1000)).toBe(20);
  });

  it("samples a still pose under reduced motion and caps timed activities", () => {
    expect(activityTime(9000, 0, 2000, true)).toBe(0.6);
    expect(activityTime(9000, 0, 520, true)).toBe(0.26);
    expect(activityTime(9000, 0, 2000, false)).toBe(2);
    expect(activityTime(9000, 0, 0, false)).toBe(9);
  });

  it("wakes for the next life sign (at least 50 ms) or countdown second", () => {
    expect(wakeDelay(2.5, null)).toBe(2500);
    expect(wakeDelay(0.001, null)).toBe(50);
    expect(wakeDelay(2.5, 705)).toBe(705);
    expect(wakeDelay(null, Infinity)).toBe(null);
  });

  it("repaints the face only when it changed", () => {
    const tracker = new FaceTracker();
    const f: FaceState = { expression: "neutral", icon: null, glow: "#b0c2c3", countdown: null, lookX: 0, lookY: 0, blink: 0, mouth: 0 };
    expect(tracker.change(f)).toBe("new-face");
    expect(tracker.change({ ...f })).toBe("none");
    expect(tracker.change({ ...f, lookX: 0.001 })).toBe("none");
    expect(tracker.change({ ...f, lookX: 0.3 })).toBe("repaint");
    expect(tracker.change({ ...f, lookX: 0.3, mouth: 0.5 })).toBe("repaint");
    expect(tracker.change({ ...f, lookX: 0.3, mouth: 0.5, expression: "happy" })).toBe("new-face");
    expect(tracker.change({ ...f, expression: "happy", lookX: 0.3, mouth: 0.5, glow: "#c9e4f7" })).toBe("new-face");
    const cd = { ...f, expression: "happy", glow: "#c9e4f7", countdown: { left: 9, ring: 0.5, pop: 0 } };
    expect(tracker.change(cd)).toBe("new-face");
    expect(tracker.change({ ...cd, lookX: 0.9 })).toBe("none");
    expect(tracker.change({ ...cd, countdown: { left: 9, ring: 0.5006, pop: 0 } })).toBe("repaint");
  });

  it("the gaze follows quickly and settles", () => {
    let [x, v] = [0, 0];
    for (let i = 0; i < 10; i++) [x, v] = followGaze(x, v, 1, 1 / 30);
    expect(x).toBeGreaterThan(0.99);
    expect(x).toBeLessThanOrEqual(1);
    // A long gap is capped at 0.1 s and never overshoots.
    const [y] = followGaze(0, 0, 1, 5);
    expect(y).toBeGreaterThan(0.6);
    expect(y).toBeLessThan(1);
  });
});
