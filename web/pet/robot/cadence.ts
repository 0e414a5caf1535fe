// CSS motion on the pet page at the drawing's frame rate. The engine ticks a
// running CSS animation or transition at every display frame, and each frame
// that changes the picture costs the program a full trip through the web
// engine and the window system. Stepping every animation's progress in time
// (its keyframes and their easing untouched) makes the picture change at most
// once every FRAME_MS, like the 3D drawing; frames in between change nothing
// and are never drawn. Each picture shown is the animation at one of its
// sampled moments.
//
// A slow, gentle motion (the body breathing, the head reading) moves the
// picture by a fraction of a pixel between two such frames, so each of those
// frames costs a full trip for a change nobody sees. Such a motion is shown in
// as many steps as its fastest stretch needs to move at most about a pixel
// (or the like for a fade) per step; a fast one keeps a step every FRAME_MS.

import { FRAME_MS } from "./budget";

/** The steps an iteration of `durationMs` is shown in: one every FRAME_MS, at least two (both ends). */
export function stepsFor(durationMs: number): number {
  if (!Number.isFinite(durationMs) || durationMs <= 0) return 0;
  return Math.max(2, Math.round(durationMs / FRAME_MS));
}

/** The stepped easing for `steps` steps, null when it needs none: two steps or fewer at the frame cadence gain nothing. */
export function steppedEasing(durationMs: number, steps = stepsFor(durationMs)): string | null {
  if (stepsFor(durationMs) <= 2 || steps < 2) return null;
  return `steps(${Math.min(steps, stepsFor(durationMs))}, jump-none)`;
}

/**
 * Where an element is drawn, for telling how far a change moves the picture:
 * `unit` drawn pixels per CSS pixel of translation in the element's own
 * space, `lever` drawn pixels from its transform's origin to the farthest
 * corner of its box (how far a turn by a radian or a growth by the whole size
 * moves that corner), and `fade` the pixels a fade from nothing to whole
 * counts as (see fadePixels).
 */
export type Reach = { unit: number; lever: number; fade: number };

/**
 * What a whole fade of an element `thickness` drawn pixels across (its
 * smaller side) counts as. Moving a shape by a pixel changes its edges'
 * pixels wholly; a fade changes all of them a little, as much in all as a
 * move by the fade times half its thickness. A thin line may thus change its
 * opacity by an eighth per step at most, a large shape by a 32nd.
 */
export function fadePixels(thickness: number): number {
  return Math.min(32, Math.max(8, thickness / 2));
}

type Parts = { tx: number; ty: number; turn: number; sx: number; sy: number };
const IDENTITY: Parts = { tx: 0, ty: 0, turn: 0, sx: 1, sy: 1 };

/** A CSS quantity in one of `units` (each unit's worth in the result); a bare number only when zero. */
function quantity(text: string, units: Record<string, number>): number | null {
  const m = /^(-?[\d.]+(?:e-?\d+)?)([a-z]*)$/i.exec(text.trim());
  if (!m) return null;
  const value = Number(m[1]);
  if (!m[2]) return value === 0 ? 0 : null;
  const worth = units[m[2].toLowerCase()];
  return worth === undefined ? null : value * worth;
}

const length = (text: string) => quantity(text, { px: 1 });
const TURNS: Record<string, number> = { deg: Math.PI / 180, rad: 1, turn: 2 * Math.PI, grad: Math.PI / 200 };
const angle = (text: string) => quantity(text, TURNS);

/** A 2D transform list taken apart into its translation, turn and scale; null for what cannot be told apart so (3D, skews, other units). */
export function transformParts(text: string): Parts | null {
  const value = text.trim();
  if (value === "" || value === "none") return { ...IDENTITY };
  const out = { ...IDENTITY };
  const re = /([a-zA-Z]+)\(([^)]*)\)\s*/y;
  let m: RegExpExecArray | null;
  let at = 0;
  while (at < value.length) {
    re.lastIndex = at;
    m = re.exec(value);
    if (!m) return null;
    at = re.lastIndex;
    const args = m[2].split(",").map((a) => a.trim());
    const nums = (f: (t: string) => number | null) => args.map(f);
    const name = m[1];
    if (name === "translate" || name === "translateX" || name === "translateY") {
      const v = nums(length);
      if (v.some((x) => x === null) || v.length > (name === "translate" ? 2 : 1)) return null;
      if (name === "translateY") out.ty += v[0]!;
      else {
        out.tx += v[0]!;
        out.ty += v[1] ?? 0;
      }
    } else if (name === "rotate" || name === "rotateZ") {
      const v = nums(angle);
      if (v.length !== 1 || v[0] === null) return null;
      out.turn += v[0];
    } else if (name === "scale" || name === "scaleX" || name === "scaleY") {
      const v = args.map(Number);
      if (v.some((x) => !Number.isFinite(x)) || v.length > (name === "scale" ? 2 : 1)) return null;
      if (name !== "scaleY") out.sx *= v[0];
      if (name !== "scaleX") out.sy *= name === "scale" ? (v[1] ?? v[0]) : v[0];
    } else if (name === "matrix") {
      const v = args.map(Number);
      if (v.length !== 6 || v.some((x) => !Number.isFinite(x))) return null;
      const [a, b, c, d, e, f] = v;
      const sx = Math.hypot(a, b);
      out.tx += e;
      out.ty += f;
      out.turn += Math.atan2(b, a);
      out.sx *= sx;
      out.sy *= sx === 0 ? 0 : (a * d - b * c) / sx;
    } else return null;
  }
  return out;
}

/** How far the picture moves, in drawn pixels, between two transforms of an element drawn at `reach`. */
function transformDistance(a: Parts, b: Parts, reach: Reach): number {
  return Math.hypot(a.tx - b.tx, a.ty - b.ty) * reach.unit + Math.abs(a.turn - b.turn) * reach.lever + Math.max(Math.abs(a.sx - b.sx), Math.abs(a.sy - b.sy)) * reach.lever;
}

const NAMED_EASINGS: Record<string, [number, number, number, number]> = {
  ease: [0.25, 0.1, 0.25, 1],
  "ease-in": [0.42, 0, 1, 1],
  "ease-out": [0, 0, 0.58, 1],
  "ease-in-out": [0.42, 0, 0.58, 1],
};

/** The steepest slope of an easing curve (progress out per progress in); null for an easing that is not a curve (steps). */
export function steepest(easing: string): number | null {
  const value = easing.trim();
  if (value === "linear") return 1;
  let p = NAMED_EASINGS[value];
  if (!p) {
    const m = /^cubic-bezier\(([^)]*)\)$/.exec(value);
    const v = m ? m[1].split(",").map(Number) : [];
    if (v.length !== 4 || v.some((x) => !Number.isFinite(x))) return null;
    p = v as [number, number, number, number];
  }
  const [x1, y1, x2, y2] = p;
  const bez = (t: number, p1: number, p2: number) => 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t;
  // Slopes over short stretches of the curve: a step's change is the curve's
  // rise over a stretch at least a step wide, never steeper than these.
  const N = 512;
  let most = 0;
  let px = 0;
  let py = 0;
  for (let i = 1; i <= N; i += 1) {
    const t = i / N;
    const x = bez(t, x1, x2);
    const y = bez(t, y1, y2);
    if (x - px > 1e-4) {
      most = Math.max(most, Math.abs(y - py) / (x - px));
      px = x;
      py = y;
    }
  }
  return most;
}

const TIMING_KEYS = new Set(["offset", "computedOffset", "easing", "composite"]);
/** An SVG shape's place (a face's eyes moving): a change moves the shape by as much. */
const PLACES = new Set(["cx", "cy", "x", "y"]);

/**
 * The steps an iteration of `durationMs` with these keyframes needs so that
 * no step moves the picture by more than about a pixel, at most one every
 * FRAME_MS; the frame cadence's own count when the keyframes change anything
 * this cannot measure (colours, sizes, 3D, a stepped easing). Several
 * properties changing at once count as the sum of their fastest changes.
 */
export function motionSteps(durationMs: number, keyframes: ComputedKeyframe[], reach: Reach): number {
  const cap = stepsFor(durationMs);
  if (cap <= 2) return cap;
  const props = new Set<string>();
  for (const frame of keyframes) for (const key of Object.keys(frame)) if (!TIMING_KEYS.has(key)) props.add(key);
  let rate = 0;
  for (const prop of props) {
    if (prop !== "transform" && prop !== "opacity" && !PLACES.has(prop)) return cap;
    // A property left out at either end starts or ends at its own value there, taken as its neutral one.
    const neutral = prop === "transform" ? "none" : prop === "opacity" ? "1" : "0px";
    const stops: { at: number; value: string; easing: string }[] = [];
    for (const frame of keyframes) {
      const value = (frame as unknown as Record<string, unknown>)[prop];
      if (typeof value === "string") stops.push({ at: frame.computedOffset, value, easing: frame.easing ?? "linear" });
    }
    if (stops.length === 0 || stops[0].at > 0) stops.unshift({ at: 0, value: neutral, easing: keyframes[0]?.easing ?? "linear" });
    if (stops[stops.length - 1].at < 1) stops.push({ at: 1, value: neutral, easing: "linear" });
    let most = 0;
    for (let i = 0; i + 1 < stops.length; i += 1) {
      const [from, to] = [stops[i], stops[i + 1]];
      let distance: number;
      if (prop === "opacity") {
        const [a, b] = [Number(from.value), Number(to.value)];
        if (!Number.isFinite(a) || !Number.isFinite(b)) return cap;
        distance = Math.abs(a - b) * reach.fade;
      } else if (PLACES.has(prop)) {
        const [a, b] = [length(from.value), length(to.value)];
        if (a === null || b === null) return cap;
        distance = Math.abs(a - b) * reach.unit;
      } else {
        const [a, b] = [transformParts(from.value), transformParts(to.value)];
        if (!a || !b) return cap;
        distance = transformDistance(a, b, reach);
      }
      if (distance === 0) continue;
      const slope = steepest(from.easing);
      const span = to.at - from.at;
      if (slope === null || span <= 0) return cap;
      most = Math.max(most, (distance * slope) / span);
    }
    rate += most;
  }
  if (!Number.isFinite(rate)) return cap;
  // n steps with both ends shown make n - 1 changes, each of at most rate / (n - 1).
  return Math.min(cap, Math.max(2, Math.ceil(rate) + 1));
}

function originOf(style: CSSStyleDeclaration): [number, number] | null {
  const parts = style.transformOrigin.split(/\s+/).map(length);
  if (parts.length < 2 || parts[0] === null || parts[1] === null) return null;
  return [parts[0], parts[1]];
}

function farthest(origin: [number, number], x: number, y: number, w: number, h: number): number {
  const dx = Math.max(Math.abs(x - origin[0]), Math.abs(x + w - origin[0]));
  const dy = Math.max(Math.abs(y - origin[1]), Math.abs(y + h - origin[1]));
  return Math.hypot(dx, dy);
}

/** Where `target` is drawn (see Reach); null when it cannot be told, and the motion keeps the frame cadence. */
export function reachOf(target: Element | null | undefined): Reach | null {
  if (!target) return null;
  const view = target.ownerDocument.defaultView;
  if (!view) return null;
  const ratio = view.devicePixelRatio || 1;
  const style = view.getComputedStyle(target);
  const origin = originOf(style);
  if (!origin) return null;
  if (typeof SVGGraphicsElement !== "undefined" && target instanceof SVGGraphicsElement) {
    const screen = target.ownerSVGElement?.getScreenCTM();
    if (!screen || typeof target.getBBox !== "function") return null;
    const unit = Math.sqrt(Math.abs(screen.a * screen.d - screen.b * screen.c)) * ratio;
    const box = target.getBBox();
    // The origin sits in the drawing's own space, or in the element's box's with `fill-box`.
    const from: [number, number] = style.transformBox === "fill-box" ? [box.x + origin[0], box.y + origin[1]] : origin;
    return { unit, lever: farthest(from, box.x, box.y, box.width, box.height) * unit, fade: fadePixels(Math.min(box.width, box.height) * unit) };
  }
  if (target instanceof view.HTMLElement) {
    const [w, h] = [target.offsetWidth, target.offsetHeight];
    return { unit: ratio, lever: farthest(origin, 0, 0, w, h) * ratio, fade: fadePixels(Math.min(w, h) * ratio) };
  }
  return null;
}

/**
 * A stepped motion on the page's clock: when its first iteration was to
 * start (`origin`) and starts once placed, how long an iteration lasts, when its last one ends (Infinity for an endless
 * motion), the steps its own motion needs (`need`, fewer would move the
 * picture by more per step) and may have at most (`cap`, a step every
 * FRAME_MS), and the steps it is shown in.
 */
export type Motion = { origin: number; start: number; duration: number; end: number; need: number; cap: number; steps: number };

/** The whole number `a / b` is, or null. */
function whole(a: number, b: number): number | null {
  const q = Math.round(a / b);
  return q >= 1 && Math.abs(q * b - a) <= 1e-6 * a ? q : null;
}

/** The fewest steps, from `need` to `cap`, whose length is a whole multiple of `step`; null when none is. */
function stepsOnto(duration: number, need: number, cap: number, step: number): number | null {
  const most = whole(duration, step);
  if (most === null) return null;
  for (let n = need; n <= Math.min(cap, most); n += 1) if (most % n === 0) return n;
  return null;
}

/** The latest change of `motion` at or before `at` (its start and every step's end after it, going on both ways). */
function changeBefore(motion: Motion, at: number): number {
  const step = motion.duration / motion.steps;
  return motion.start + Math.floor((at - motion.start) / step + 1e-9) * step;
}

/**
 * Where a motion starting at `start` goes among the stepped motions running,
 * so that its changes fall in the frames theirs do. The engine draws a frame
 * for every display frame in which any running motion changes, so two
 * motions stepping at the same rate out of phase draw twice the frames.
 *
 * The motion starts a little earlier, at the last change of one running
 * before it, less than one of its own steps earlier (its first step, still
 * showing where it starts, is cut short; nothing else it shows changes); and
 * where it can, its steps are made a whole multiple of that motion's, never
 * fewer than it needs (more only while that motion runs as long, whose
 * frames are drawn anyway). A running motion that started in the same frame
 * and sits off the new one's steps takes steps on them instead, if it can
 * and the new one runs as long: the robot's parts starting a walk together
 * change in the same frames.
 * `now` is the page's time as the motion starts. Answers the new motion's
 * start and steps, and the running motions' new steps.
 */
export function onClock(motion: Omit<Motion, "steps" | "origin">, running: Motion[], now = motion.start): { start: number; steps: number; restep: Map<Motion, number> } {
  const restep = new Map<Motion, number>();
  const { start, duration, end, need, cap } = motion;
  const shown = now - start;
  const fits = (from: number, steps: number) => start - from + shown < duration / steps;
  const byRate = [...running].sort((a, b) => a.duration / a.steps - b.duration / b.steps);
  for (const other of byRate) {
    const from = changeBefore(other, start);
    const steps = stepsOnto(duration, need, cap, other.duration / other.steps);
    if (steps !== null && fits(from, steps) && (steps === need || other.end >= end)) return { start: from, steps, restep };
  }
  const own = duration / need;
  let partnered = start;
  for (const other of running) {
    if (Math.abs(other.origin - start) > 0.5 || !fits(other.start, need) || whole(other.duration / other.steps, own) !== null) continue;
    const steps = stepsOnto(other.duration, other.need, other.cap, own);
    if (steps === null || (steps !== other.need && other.end > end)) continue;
    restep.set(other, steps);
    // Parts placed together in one frame share one start.
    partnered = other.start;
  }
  if (restep.size > 0) return { start: partnered, steps: need, restep };
  // No whole multiple: at least the first changes fall together.
  for (const other of byRate) {
    const from = changeBefore(other, start);
    if (fits(from, need)) return { start: from, steps: need, restep };
  }
  return { start, steps: need, restep };
}

/**
 * Steps one animation; answers whether it did. The easing of a CSS animation
 * sits on its keyframes, so the whole effect's easing is free for the steps. A
 * transition keeps its easing on the effect: with its two keyframes, the same
 * curve moves onto the first keyframe, which draws the very same values.
 * `reach` tells how far a change moves the picture; without it every motion
 * keeps the frame cadence. With a `clock`, the animation's steps fall in the
 * frames of the other motions on it.
 */
export function holdToCadence(animation: Animation, reach: Reach | null = null, clock: Clock | null = null): boolean {
  const effect = animation.effect as (AnimationEffect & Partial<Pick<KeyframeEffect, "getKeyframes" | "setKeyframes">>) | null;
  if (!effect) return false;
  const timing = effect.getTiming();
  const duration = typeof timing.duration === "number" ? timing.duration : Number.NaN;
  if (!steppedEasing(duration)) return false;
  const easing = timing.easing ?? "linear";
  if (easing.startsWith("steps(")) return false;
  let frames = effect.getKeyframes ? effect.getKeyframes() : [];
  if (easing !== "linear") {
    if (!effect.getKeyframes || !effect.setKeyframes) return false;
    const [from, to] = frames;
    if (frames.length !== 2 || from.computedOffset !== 0 || to.computedOffset !== 1 || (from.easing ?? "linear") !== "linear") return false;
    const plain = ({ computedOffset: _c, ...rest }: ComputedKeyframe): Keyframe => rest;
    effect.setKeyframes([{ ...plain(from), easing }, plain(to)]);
    frames = [{ ...from, easing }, to];
  }
  const need = reach ? motionSteps(duration, frames, reach) : stepsFor(duration);
  const steps = clock ? clock.place(animation, duration, need) : need;
  effect.updateTiming({ easing: steppedEasing(duration, steps)! });
  return true;
}

/**
 * The stepped motions running on one page, each new one put among them (see
 * onClock). Only motions at the page's own rate, on its own timeline, are
 * placed; any other keeps its start and the steps it needs.
 */
export class Clock {
  private readonly motions = new Map<Animation, Motion>();

  /** Places `animation`, which needs `need` steps, among the running motions; answers its steps. */
  place(animation: Animation, duration: number, need: number): number {
    for (const [other] of this.motions) if (other.playState !== "running") this.motions.delete(other);
    const timing = animation.effect?.getTiming();
    const now = animation.timeline?.currentTime;
    const begun = animation.startTime ?? now;
    if (!timing || animation.playbackRate !== 1 || typeof now !== "number" || typeof begun !== "number") return need;
    const delay = timing.delay ?? 0;
    const iterations = timing.iterations ?? 1;
    const start = begun + delay;
    const cap = stepsFor(duration);
    const placed = onClock({ start, duration, end: start + duration * iterations, need, cap }, [...this.motions.values()], now);
    for (const [other, m] of this.motions) {
      const steps = placed.restep.get(m);
      if (steps === undefined) continue;
      other.effect?.updateTiming({ easing: steppedEasing(m.duration, steps)! });
      m.steps = steps;
    }
    if (placed.start !== start || animation.startTime === null) animation.startTime = placed.start - delay;
    this.motions.set(animation, { origin: start, start: placed.start, duration, end: placed.start + duration * iterations, need, cap, steps: placed.steps });
    return placed.steps;
  }
}

/**
 * Steps every CSS animation and transition that starts under `root` from now
 * on, all on one clock; answers the function that stops watching. The start events come at the
 * first frame of each, which still shows the animation's start, so no picture
 * is drawn off the cadence.
 */
export function watchCadence(root: Document | HTMLElement): () => void {
  const clock = new Clock();
  const started = (event: Event) => {
    const target = event.target;
    if (!(target instanceof Element)) return;
    const animations = target.getAnimations();
    if (animations.length === 0) return;
    const reach = reachOf(target);
    for (const animation of animations) holdToCadence(animation, reach, clock);
  };
  const kinds = ["animationstart", "transitionrun"] as const;
  for (const kind of kinds) root.addEventListener(kind, started, true);
  return () => {
    for (const kind of kinds) root.removeEventListener(kind, started, true);
  };
}
