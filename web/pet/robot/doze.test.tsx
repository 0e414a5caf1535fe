// @vitest-environment jsdom
import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DOZE_STEP_MS, DOZE_STEPS, DozeLetters } from "./doze";

const AT = [
  [0, 0, 1],
  [1, 1, 1],
  [2, 2, 1],
] as const;

describe("the letters over a sleeping robot", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const letters = (c: HTMLElement) => Number(c.querySelector("g")?.getAttribute("data-letters"));

  it("step through their cycle twice, then rest with every letter shown and no timer left", () => {
    const { container } = render(
      <svg>
        <DozeLetters at={AT} className="z" reducedMotion={false} />
      </svg>,
    );
    const seen: number[] = [letters(container)];
    for (let i = 0; i < 4; i++) {
      act(() => void vi.advanceTimersByTime(DOZE_STEP_MS));
      seen.push(letters(container));
    }
    expect(seen).toEqual([1, 2, 3, 3, 1]);
    act(() => void vi.advanceTimersByTime(DOZE_STEP_MS * DOZE_STEPS));
    expect(letters(container)).toBe(3);
    // Nothing ticks for the rest of the sleep.
    expect(vi.getTimerCount()).toBe(0);
  });

  it("rest from the start under reduced motion", () => {
    const { container } = render(
      <svg>
        <DozeLetters at={AT} className="z" reducedMotion />
      </svg>,
    );
    expect(letters(container)).toBe(3);
    expect(vi.getTimerCount()).toBe(0);
  });
});
