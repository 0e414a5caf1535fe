// The letters z over a sleeping robot, in both drawings. The robot sleeps for
// hours while the user is away, and an endless CSS animation would keep the
// web engine producing a frame at every display refresh all that time. So the
// letters change in a few discrete steps on a slow timer instead (one z, two,
// three, a pause), and nothing runs between two steps. Even those steps cost
// the page and its compositor more than everything else of a sleeping robot,
// so after two cycles the letters come to rest, all of them shown, and nothing
// ticks for the rest of the sleep (hours, with nobody at the desk).
import { useEffect, useState } from "react";

/**
 * Time between two pictures of the letters. Each picture costs a trip through
 * the web engine and the window system, several times the cost of a frame in
 * a running animation; one every two seconds keeps sleep the cheapest state.
 */
export const DOZE_STEP_MS = 2000;
/** How many letters each step of the cycle shows. */
const CYCLE = [1, 2, 3, 3] as const;
/** Steps the letters take before they come to rest: two cycles, 16 s. */
export const DOZE_STEPS = 2 * CYCLE.length;
/** Under reduced motion the letters rest, all of them shown. */
const RESTING = 2;

/** The number of letters shown at `step` of the cycle. */
export function dozeLetters(step: number): number {
  const n = CYCLE.length;
  return CYCLE[((Math.floor(step) % n) + n) % n];
}

/**
 * The current step of the cycle, advanced by a timer only while `moving` and
 * for the first DOZE_STEPS steps; then the letters rest.
 */
export function useDozeStep(moving: boolean): number {
  const [steps, setSteps] = useState(0);
  const resting = !moving || steps >= DOZE_STEPS;
  useEffect(() => {
    if (resting) return;
    const timer = setInterval(() => setSteps((s) => s + 1), DOZE_STEP_MS);
    return () => clearInterval(timer);
  }, [resting]);
  return resting ? RESTING : steps % CYCLE.length;
}

/** One letter: x and y of its baseline and its font size, in the drawing's units. */
export type DozeLetter = readonly [x: number, y: number, size: number];

/**
 * The letters, lowest first. Its own component, so a step re-renders these few
 * nodes and nothing else of the robot.
 */
export function DozeLetters({ at, className, reducedMotion }: { at: readonly DozeLetter[]; className: string; reducedMotion: boolean }) {
  const shown = dozeLetters(useDozeStep(!reducedMotion));
  return (
    <g className={className} data-letters={shown} fill="#8fa99d" fontWeight={800}>
      {at.slice(0, shown).map(([x, y, size], i) => (
        <text key={i} x={x} y={y} fontSize={size}>
          z
        </text>
      ))}
    </g>
  );
}
