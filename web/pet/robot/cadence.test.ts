import { describe, expect, it } from "vitest";
import { Clock, fadePixels, holdToCadence, type Motion, motionSteps, onClock, steepest, steppedEasing, stepsFor, transformParts } from "./cadence";

/** A stand-in for an engine animation: its effect's timing and keyframes, as the page reads them. */
function fakeAnimation(timing: { duration: number | string; easing: string }, keyframes: ComputedKeyframe[] = []) {
  const effect = {
    timing: { ...timing },
    keyframes: keyframes.map((k) => ({ ...k })) as Keyframe[],
    getTiming() {
      return { ...this.timing };
    },
    updateTiming(t: { easing: string }) {
      this.timing.easing = t.easing;
    },
    getKeyframes() {
      return this.keyframes.map((k, i) => ({ computedOffset: i / Math.max(1, this.keyframes.length - 1), easing: "linear", composite: "auto", ...k }));
    },
    setKeyframes(k: Keyframe[]) {
      this.keyframes = k;
    },
  };
  return { animation: { effect } as unknown as Animation, effect };
}

const key = (offset: number, cx: string, easing = "linear") => ({ offset, computedOffset: offset, easing, composite: "auto", cx }) as unknown as ComputedKeyframe;

describe("CSS cadence", () => {
  it.each([
    [420, 13],
    [2000, 61],
    [220, 7],
    [100, 3],
    [66, 2],
    [0, 0],
    [Number.POSITIVE_INFINITY, 0],
  ])("shows an iteration of %s ms in %s steps", (ms, steps) => {
    expect(stepsFor(ms)).toBe(steps);
  });

  it("leaves alone what is too short to gain from steps", () => {
    expect(steppedEasing(60)).toBeNull();
    expect(steppedEasing(0)).toBeNull();
    expect(steppedEasing(420)).toBe("steps(13, jump-none)");
  });

  it("steps a CSS animation and keeps its keyframes' easing", () => {
    const frames = [key(0, "1px", "ease-in-out"), key(0.5, "2px", "ease-in-out"), key(1, "3px")];
    const { animation, effect } = fakeAnimation({ duration: 2800, easing: "linear" }, frames);
    expect(holdToCadence(animation)).toBe(true);
    expect(effect.timing.easing).toBe("steps(85, jump-none)");
    expect(effect.keyframes.map((k) => k.easing)).toEqual(["ease-in-out", "ease-in-out", "linear"]);
    // Once stepped it is left as it is.
    expect(holdToCadence(animation)).toBe(false);
  });

  it("moves a transition's easing onto its first keyframe before stepping it", () => {
    const { animation, effect } = fakeAnimation({ duration: 220, easing: "ease" }, [key(0, "10px"), key(1, "20px")]);
    expect(holdToCadence(animation)).toBe(true);
    expect(effect.timing.easing).toBe("steps(7, jump-none)");
    expect(effect.keyframes).toEqual([
      { offset: 0, easing: "ease", composite: "auto", cx: "10px" },
      { offset: 1, easing: "linear", composite: "auto", cx: "20px" },
    ]);
  });

  it.each([
    ["an eased effect with three keyframes", { duration: 500, easing: "ease" }, [key(0, "1px"), key(0.5, "2px"), key(1, "3px")]],
    ["an eased effect whose keyframe has its own easing", { duration: 500, easing: "ease" }, [key(0, "1px", "ease-in"), key(1, "3px")]],
    ["an endless one", { duration: Number.POSITIVE_INFINITY, easing: "linear" }, [key(0, "1px"), key(1, "2px")]],
    ["one with the engine's own duration", { duration: "auto", easing: "linear" }, [key(0, "1px"), key(1, "2px")]],
  ])("does not touch %s", (_label, timing, frames) => {
    const { animation, effect } = fakeAnimation(timing, frames);
    const before = JSON.stringify(effect);
    expect(holdToCadence(animation)).toBe(false);
    expect(JSON.stringify(effect)).toBe(before);
  });

  describe("by distance", () => {
    // The flat robot's head at its default size: 0.675 drawn px per CSS px, 75 px from its neck to its farthest corner.
    const head = { unit: 0.675, lever: 75, fade: fadePixels(60) };
    // The steam over a mug, a line about a pixel thick.
    const steam = { unit: 0.675, lever: 14, fade: fadePixels(4) };
    const at = (offset: number, values: Record<string, string>, easing = "ease-in-out") => ({ offset, computedOffset: offset, easing, composite: "auto", ...values }) as unknown as ComputedKeyframe;
    const turn = (deg: number) => ({ transform: `rotate(${deg}deg)` });
    const look = [at(0, turn(0)), at(0.3, turn(-6)), at(0.7, turn(6)), at(1, turn(0))];
    const read = [at(0, turn(3)), at(0.5, turn(-3)), at(1, turn(3))];
    const breathe = [at(0, { transform: "none" }), at(0.5, { transform: "translateY(-2px) scale(1.01)" }), at(1, { transform: "none" })];
    const rise = [at(0, { transform: "translateY(0px)" }), at(0.3, { transform: "translateY(-4px)" }), at(0.7, { transform: "translateY(-4px)" }), at(1, { transform: "translateY(0px)" })];
    const fade = [at(0, { opacity: "0" }, "linear"), at(1, { opacity: "1" })];

    // Independent of the step choice: the picture's largest change between
    // two shown moments, the head's farthest point followed along the
    // stepped curve.
    function largestStep(ms: number, frames: ComputedKeyframe[], reach: typeof head): number {
      const n = motionSteps(ms, frames, reach);
      const curve = (easing: string, x: number) => {
        const [x1, y1, x2, y2] = { "ease-in-out": [0.42, 0, 0.58, 1], ease: [0.25, 0.1, 0.25, 1], linear: [0, 0, 1, 1] }[easing]!;
        const b = (t: number, p1: number, p2: number) => 3 * (1 - t) ** 2 * t * p1 + 3 * (1 - t) * t * t * p2 + t ** 3;
        let [lo, hi] = [0, 1];
        for (let i = 0; i < 50; i += 1) [lo, hi] = b((lo + hi) / 2, x1, x2) < x ? [(lo + hi) / 2, hi] : [lo, (lo + hi) / 2];
        return b(lo, y1, y2);
      };
      const where = (p: number): [number, number] => {
        let i = 0;
        while (i + 2 < frames.length && frames[i + 1].computedOffset <= p) i += 1;
        const [a, b] = [frames[i], frames[i + 1]];
        const f = curve(a.easing!, (p - a.computedOffset) / (b.computedOffset - a.computedOffset));
        const value = (k: ComputedKeyframe) => {
          const v = k as unknown as Record<string, string>;
          if (v.opacity !== undefined) return { ty: (Number(v.opacity) * reach.fade) / reach.unit, deg: 0, s: 1 };
          if (v.cx !== undefined) return { ty: parseFloat(v.cx), deg: 0, s: 1 };
          const parts = transformParts(v.transform)!;
          return { ty: parts.ty, deg: (parts.turn * 180) / Math.PI, s: parts.sy };
        };
        const [u, w] = [value(a), value(b)];
        const deg = u.deg + (w.deg - u.deg) * f;
        const lift = (u.ty + (w.ty - u.ty) * f) * reach.unit;
        const scale = u.s + (w.s - u.s) * f;
        const rad = (deg * Math.PI) / 180;
        // The point `lever` above the origin, turned, grown and moved.
        return [reach.lever * scale * Math.sin(rad), -reach.lever * scale * Math.cos(rad) + lift];
      };
      let most = 0;
      for (let k = 1; k < n; k += 1) {
        const [p, q] = [where((k - 1) / (n - 1)), where(k / (n - 1))];
        most = Math.max(most, Math.hypot(p[0] - q[0], p[1] - q[1]));
      }
      return most;
    }

    it.each([
      // label, duration, keyframes, where, steps at most, the largest step at least (px)
      ["a slow look around", 2600, look, head, 75, 0.6],
      ["slow reading", 5000, read, head, 35, 0.6],
      ["breathing", 2000, breathe, head, 12, 0.6],
      ["stretching up", 2600, rise, head, 20, 0.6],
      ["a slow fade of the head", 3000, fade, head, 40, 0.6],
      ["a fade of the steam", 2000, [at(0, { opacity: "0" }), at(0.5, { opacity: "0.8" }), at(1, { opacity: "0" })], steam, 30, 0.6],
      ["the eyes moving", 1000, [at(0, { cx: "40px" }, "ease"), at(1, { cx: "44px" })], head, 10, 0.6],
      ["a sub-pixel sway", 3000, [at(0, { transform: "translateY(0px)" }), at(1, { transform: "translateY(0.5px)" })], head, 2, 0.3],
    ] as const)("shows %s in steps of about a pixel", (_label, ms, frames, reach, most, least) => {
      expect(motionSteps(ms, [...frames], reach)).toBeLessThanOrEqual(most);
      const step = largestStep(ms, [...frames], reach);
      expect(step).toBeLessThanOrEqual(1.01);
      expect(step).toBeGreaterThanOrEqual(least);
    });

    it.each([
      [1, 8],
      [20, 10],
      [64, 32],
      [400, 32],
    ])("counts a whole fade of a shape %s px across as %s px of movement", (thickness, pixels) => {
      expect(fadePixels(thickness)).toBe(pixels);
    });

    it.each([
      ["a walk's swinging legs", 420, [at(0, turn(-11)), at(1, turn(11))]],
      ["a full turn", 1700, [at(0, { transform: "none" }, "linear"), at(1, turn(360))]],
      ["a colour", 3000, [at(0, { fill: "red" }), at(1, { fill: "blue" })]],
      ["a size", 3000, [at(0, { r: "1px" }), at(1, { r: "2px" })]],
      ["a 3D turn", 3000, [at(0, { transform: "none" }), at(1, { transform: "rotateX(20deg)" })]],
      ["a stepped easing", 3000, [at(0, turn(0), "steps(4)"), at(1, turn(1))]],
      ["a move in another unit", 3000, [at(0, { transform: "translateX(0px)" }), at(1, { transform: "translateX(1em)" })]],
    ] as const)("keeps a step every frame for %s", (_label, ms, frames) => {
      expect(motionSteps(ms, [...frames], head)).toBe(stepsFor(ms));
    });

    it.each([
      ["ease-in-out", 1.72],
      ["cubic-bezier(0.5, 0, 0.5, 1)", 2],
      ["linear", 1],
      ["cubic-bezier(0, 0, 1, 1)", 1],
    ])("knows %s at its steepest", (easing, slope) => {
      expect(steepest(easing)).toBeCloseTo(slope, 1);
    });

    it.each([
      ["none", { tx: 0, ty: 0, turn: 0, sx: 1, sy: 1 }],
      ["translate(3px, -4px) rotate(0.5turn) scale(2, 3)", { tx: 3, ty: -4, turn: Math.PI, sx: 2, sy: 3 }],
      ["matrix(0, 2, -2, 0, 5, 6)", { tx: 5, ty: 6, turn: Math.PI / 2, sx: 2, sy: 2 }],
      ["skewX(10deg)", null],
      ["translateY(10%)", null],
    ])("takes %s apart", (text, parts) => {
      const got = transformParts(text);
      if (parts === null) expect(got).toBeNull();
      else for (const [k, v] of Object.entries(parts)) expect(got![k as keyof typeof parts]).toBeCloseTo(v, 6);
    });

    it("steps a slow animation and a slow transition by distance", () => {
      const slow = fakeAnimation({ duration: 2000, easing: "linear" }, breathe);
      expect(holdToCadence(slow.animation, head)).toBe(true);
      expect(slow.effect.timing.easing).toBe(`steps(${motionSteps(2000, breathe, head)}, jump-none)`);
      expect(motionSteps(2000, breathe, head)).toBeLessThan(stepsFor(2000) / 4);
      // A transition's own easing counts: the same sway eased is steeper than linear.
      const sway = [at(0, { transform: "translateY(0px)" }, "linear"), at(1, { transform: "translateY(12px)" }, "linear")];
      const eased = fakeAnimation({ duration: 3000, easing: "ease" }, sway);
      const plain = fakeAnimation({ duration: 3000, easing: "linear" }, sway);
      holdToCadence(eased.animation, head);
      holdToCadence(plain.animation, head);
      expect(eased.effect.timing.easing).toBe("steps(20, jump-none)");
      expect(plain.effect.timing.easing).toBe("steps(10, jump-none)");
    });
  });

  describe("on one clock", () => {
    const motion = (start: number, duration: number, steps: number, need = steps, end = Number.POSITIVE_INFINITY): Motion => ({ origin: start, start, duration, end, need, cap: stepsFor(duration), steps });
    const walkStep = 420 / 13;
    // label, the new motion (start, duration, need, end), the running ones, its start and steps then, the running ones' steps then
    it.each([
      ["alone", [100, 2000, 10, 4100], [], 100, 10, []],
      ["the walk's bob after its limbs", [0, 420, 5, Infinity], [motion(0, 420, 13)], 0, 13, [13]],
      ["the walk's limbs after its bob", [0, 420, 13, Infinity], [motion(0, 420, 5)], 0, 13, [13]],
      ["an eye's other axis after the first", [50, 220, 3, 270], [motion(50, 220, 7, 7, 270)], 50, 7, [7]],
      ["the eyes moving during a walk", [1000, 220, 7, 1220], [motion(0, 420, 13)], 30 * walkStep, 7, [13]],
      ["a slow look beside a short quick motion", [40, 2600, 20, 2640], [motion(0, 1300, 39, 39, 1300)], 1300 / 39, 20, [39]],
      ["a quick motion long after a slow one's last change", [100, 220, 7, 320], [motion(0, 2000, 10)], 100, 7, [10]],
    ] as const)("places %s", (_label, [start, duration, need, end], running, at, steps, after) => {
      const others = running.map((m) => ({ ...m }));
      const placed = onClock({ start, duration, end, need, cap: stepsFor(duration) }, others);
      expect(placed.start).toBeCloseTo(at, 6);
      expect(placed.steps).toBe(steps);
      expect(others.map((m) => placed.restep.get(m) ?? m.steps)).toEqual(after);
      // Never fewer steps than a motion needs, nor a start moved by a whole step.
      expect(placed.steps).toBeGreaterThanOrEqual(need);
      expect(start - placed.start).toBeLessThan(duration / placed.steps);
    });

    it("restarts a running part's steps on the page's animations", () => {
      const at = (startTime: number) => {
        const { animation, effect } = fakeAnimation({ duration: 420, easing: "linear" });
        Object.assign(animation, { startTime, playbackRate: 1, playState: "running", timeline: { currentTime: startTime } });
        return { animation, effect };
      };
      const clock = new Clock();
      const [bob, limb] = [at(500), at(500)];
      expect(clock.place(bob.animation, 420, 5)).toBe(5);
      bob.effect.timing.easing = "steps(5, jump-none)";
      expect(clock.place(limb.animation, 420, 13)).toBe(13);
      expect(bob.effect.timing.easing).toBe("steps(13, jump-none)");
    });
  });
});
