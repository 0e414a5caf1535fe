import { describe, expect, it } from "vitest";
import { holdToCadence, steppedEasing, stepsFor } from "./cadence";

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
});
