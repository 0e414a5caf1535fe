// Small signs of life while the robot stands about: a breath, a sway, a glance
// and a blink now and then, in short phases with long still gaps between them
// so that the drawing can sleep in the gaps.

export interface LifeSigns {
  active: boolean;
  /** Seconds until the next phase starts (0 while one runs). */
  nextIn: number;
  blink: number;
  breath: number;
  sway: number;
  lookX: number;
  lookY: number;
}

/** Deterministic hash noise in 0..1. */
export function hash(x: number): number {
  const v = Math.sin(127.1 * x + 311.7) * 43758.5453;
  return v - Math.floor(v);
}

const FADE_IN = 0.8;
const FADE_OUT = 0.9;

function blinkAt(u: number): number {
  if (u < 0) return 0;
  if (u < 0.065) return u / 0.065;
  if (u < 0.065 + 0.11) return 1 - (u - 0.065) / 0.11;
  return 0;
}

function phase(k: number, seed: number) {
  return { start: 0.4 + 1.2 * hash(k + seed), length: 3 + 1.1 * hash(k + seed + 11) };
}

export function lifeSigns(seconds: number, seed: number): LifeSigns {
  const cycle = 6 + 3 * hash(seed + 37);
  const k = Math.max(0, Math.floor(seconds / cycle));
  const s = seconds - k * cycle;
  const { start, length } = phase(k, seed);
  const into = s - start;
  if (into < 0 || into >= length) {
    const nextStart = into < 0 ? start : cycle + phase(k + 1, seed).start;
    return { active: false, nextIn: nextStart - s, blink: 0, breath: 0, sway: 0, lookX: 0, lookY: 0 };
  }
  const envelope = Math.min(1, into / FADE_IN, (length - into) / FADE_OUT);
  const glance = hash(k + seed + 41) < 0.65;
  const blinkStart = 0.5 + 1.8 * hash(k + seed + 23);
  const twice = hash(k + seed + 19) > 0.78;
  const blink = Math.max(blinkAt(into - blinkStart), twice ? blinkAt(into - blinkStart - 0.29) : 0);
  return {
    active: true,
    nextIn: 0,
    blink,
    breath: 0.006 * Math.sin((2 * Math.PI * into) / length) * envelope,
    sway: 1.1 * Math.sin((2 * Math.PI * into) / (2 * length)) * envelope,
    lookX: glance ? 0.6 * (2 * hash(k + seed + 3) - 1) * envelope : 0,
    lookY: glance ? 0.25 * (2 * hash(k + seed + 7) - 1) * envelope : 0,
  };
}
