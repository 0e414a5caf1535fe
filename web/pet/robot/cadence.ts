// CSS motion on the pet page at the drawing's frame rate. The engine ticks a
// running CSS animation or transition at every display frame, and each frame
// that changes the picture costs the program a full trip through the web
// engine and the window system. Stepping every animation's progress in time
// (its keyframes and their easing untouched) makes the picture change at most
// once every FRAME_MS, like the 3D drawing; frames in between change nothing
// and are never drawn. Each picture shown is the animation at one of its
// sampled moments.

import { FRAME_MS } from "./budget";

/** The steps an iteration of `durationMs` is shown in: one every FRAME_MS, at least two (both ends). */
export function stepsFor(durationMs: number): number {
  if (!Number.isFinite(durationMs) || durationMs <= 0) return 0;
  return Math.max(2, Math.round(durationMs / FRAME_MS));
}

/** The stepped easing for an iteration of `durationMs`, null when it needs none. */
export function steppedEasing(durationMs: number): string | null {
  const n = stepsFor(durationMs);
  // Two frames' worth or less: nothing to gain.
  return n > 2 ? `steps(${n}, jump-none)` : null;
}

/**
 * Steps one animation; answers whether it did. The easing of a CSS animation
 * sits on its keyframes, so the whole effect's easing is free for the steps. A
 * transition keeps its easing on the effect: with its two keyframes, the same
 * curve moves onto the first keyframe, which draws the very same values.
 */
export function holdToCadence(animation: Animation): boolean {
  const effect = animation.effect as (AnimationEffect & Partial<Pick<KeyframeEffect, "getKeyframes" | "setKeyframes">>) | null;
  if (!effect) return false;
  const timing = effect.getTiming();
  const duration = typeof timing.duration === "number" ? timing.duration : Number.NaN;
  const stepped = steppedEasing(duration);
  if (!stepped) return false;
  const easing = timing.easing ?? "linear";
  if (easing.startsWith("steps(")) return false;
  if (easing !== "linear") {
    if (!effect.getKeyframes || !effect.setKeyframes) return false;
    const frames = effect.getKeyframes();
    const [from, to] = frames;
    if (frames.length !== 2 || from.computedOffset !== 0 || to.computedOffset !== 1 || (from.easing ?? "linear") !== "linear") return false;
    const plain = ({ computedOffset: _c, ...rest }: ComputedKeyframe): Keyframe => rest;
    effect.setKeyframes([{ ...plain(from), easing }, plain(to)]);
  }
  effect.updateTiming({ easing: stepped });
  return true;
}

/**
 * Steps every CSS animation and transition that starts under `root` from now
 * on; answers the function that stops watching. The start events come at the
 * first frame of each, which still shows the animation's start, so no picture
 * is drawn off the cadence.
 */
export function watchCadence(root: Document | HTMLElement): () => void {
  const started = (event: Event) => {
    const target = event.target;
    if (!(target instanceof Element)) return;
    for (const animation of target.getAnimations()) holdToCadence(animation);
  };
  const kinds = ["animationstart", "transitionrun"] as const;
  for (const kind of kinds) root.addEventListener(kind, started, true);
  return () => {
    for (const kind of kinds) root.removeEventListener(kind, started, true);
  };
}
