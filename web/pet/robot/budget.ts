// The rules that keep the drawing cheap: at most one frame every 33 ms while
// something moves, asked for only when it is due (a timer, then the animation
// frame), no frame at all while everything is at rest, the face
// repainted only when it changed, and a timer to wake up for the next life
// sign or countdown second.

/** Frames are drawn on an animation frame only once this much time passed. */
export const FRAME_MS = 33;
/** A few ms of slack, so 60 Hz animation frames give an even 30 a second. */
const FRAME_SLACK = 4;

/**
 * The animation frame for the next drawing is asked for this long before the
 * drawing is due: the display frame that follows is then the first one at or
 * past the due time (at 60 Hz the one 33 ms on), and the frame in between is
 * never woken for.
 */
const FRAME_LEAD = 8;

export function frameDue(now: number, lastFrame: number | null): boolean {
  return lastFrame === null || now - lastFrame >= FRAME_MS - FRAME_SLACK;
}

/** How long to wait before asking for the animation frame of the next drawing; 0 = ask now. */
export function nextFrameDelay(now: number, lastFrame: number | null): number {
  if (lastFrame === null) return 0;
  return Math.max(0, Math.floor(lastFrame + FRAME_MS - FRAME_LEAD - now));
}

/** Seconds into the activity, as the drawing samples it. */
export function activityTime(now: number, startedAt: number, durationMs: number, reducedMotion: boolean): number {
  if (reducedMotion) return Math.min(0.6, durationMs / 2000);
  const t = Math.max(0, (now - startedAt) / 1000);
  return durationMs > 0 ? Math.min(t, durationMs / 1000) : t;
}

export interface RestInputs {
  clipPlaying: boolean;
  lifeActive: boolean;
  /** "none", or a timed activity whose duration passed. */
  activityDone: boolean;
  springsSettled: boolean;
  faceFading: boolean;
  propFading: boolean;
  gazeSettled: boolean;
  countdownMoving: boolean;
}

export function atRest(r: RestInputs): boolean {
  return !r.clipPlaying && !r.lifeActive && r.activityDone && r.springsSettled && !r.faceFading && !r.propFading && r.gazeSettled && !r.countdownMoving;
}

export function activityDone(activity: string, t: number, durationMs: number): boolean {
  return activity === "none" || (durationMs > 0 && t * 1000 >= durationMs);
}

/** How long the resting loop sleeps: the next life sign (at least 50 ms) or countdown second. */
export function wakeDelay(lifeNextInS: number | null, countdownNextInMs: number | null): number | null {
  const life = lifeNextInS === null ? Infinity : Math.max(50, lifeNextInS * 1000);
  const count = countdownNextInMs === null || !Number.isFinite(countdownNextInMs) ? Infinity : Math.max(0, countdownNextInMs);
  const next = Math.min(life, count);
  return Number.isFinite(next) ? Math.ceil(next) : null;
}

export interface FaceState {
  expression: string;
  icon: string | null;
  glow: string;
  countdown: { left: number; ring: number; pop: number } | null;
  lookX: number;
  lookY: number;
  blink: number;
  mouth: number;
}

const round = (v: number, places: number) => {
  const f = 10 ** places;
  return Math.round(v * f) / f;
};

export function faceKey(f: FaceState): string {
  return `${f.expression}|${f.icon ?? ""}|${f.glow}|${f.countdown ? "c" : ""}`;
}

export function faceVariable(f: FaceState): string {
  if (f.countdown) return `${f.countdown.left}|${round(f.countdown.ring, 3)}|${round(f.countdown.pop, 2)}`;
  return `${round(f.lookX, 2)}|${round(f.lookY, 2)}|${round(f.blink, 2)}|${round(f.mouth, 2)}`;
}

export type FaceChange = "none" | "repaint" | "new-face";

/** Tracks the painted face: a new key cross-fades in a new face, a new variable part repaints it. */
export class FaceTracker {
  private key: string | null = null;
  private variable: string | null = null;

  change(f: FaceState): FaceChange {
    const key = faceKey(f);
    const variable = faceVariable(f);
    if (key !== this.key) {
      this.key = key;
      this.variable = variable;
      return "new-face";
    }
    if (variable !== this.variable) {
      this.variable = variable;
      return "repaint";
    }
    return "none";
  }

  get first(): boolean {
    return this.key === null;
  }
}

/** A critically damped follower (rate per second), solved exactly per step. */
export function followGaze(pos: number, vel: number, goal: number, dt: number, rate = 22): [number, number] {
  const h = Math.min(0.1, Math.max(0, dt));
  const x0 = pos - goal;
  const e = Math.exp(-rate * h);
  const c = vel + rate * x0;
  const x = (x0 + c * h) * e;
  const v = (c - rate * (x0 + c * h)) * e;
  return [goal + x, v];
}

export function gazeSettled(pos: number, vel: number, goal: number): boolean {
  return Math.abs(pos - goal) < 0.005 && Math.abs(vel) < 0.05;
}

/** The activities that keep full life signs; the others get a quarter of them. */
const calm = new Set(["none", "read", "study", "type", "sit", "nap", "sleepy", "calm"]);
export function lifeStrength(activity: string): number {
  return calm.has(activity) ? 1 : 0.25;
}

/** The life-sign blink is not laid over faces that already show the eyes shut or special. */
const noBlink = new Set(["sleeping", "blink", "yawn", "dizzy", "love", "veryHappy"]);
export function blinkApplies(expression: string, icon: string | null, countdown: boolean): boolean {
  return !icon && !countdown && !noBlink.has(expression);
}
