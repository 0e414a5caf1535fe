// The robot's pose: a record of joint channels, the target pose of every
// activity over time, and the damped springs that carry the drawn pose
// towards the target. Pure numbers, shared by the 3D drawing and the tests.

export interface RobotPose {
  x: number; y: number; z: number;
  yaw: number; pitch: number; roll: number;
  squash: number; sit: number;
  lean: number; twist: number; sway: number; bob: number;
  nod: number; turn: number; tilt: number;
  armLF: number; armLO: number; armRF: number; armRO: number;
  legLF: number; legLO: number; legLY: number; legRF: number; legRO: number; legRY: number;
}
export type Channel = keyof RobotPose;
export type Facing = "left" | "right" | "front";
export type PoseName = "stand" | "sit";

export const restPose: Readonly<RobotPose> = Object.freeze({
  x: 0, y: 0, z: 0, yaw: 0, pitch: 0, roll: 0, squash: 1, sit: 0,
  lean: 0, twist: 0, sway: 0, bob: 0, nod: -2, turn: 0, tilt: -2,
  armLF: 0, armLO: 6, armRF: 0, armRO: 6,
  legLF: 0, legLO: 0, legLY: 0, legRF: 0, legRO: 0, legRY: 0,
});
export const channels = Object.keys(restPose) as Channel[];

// ---- curves ----
const clamp01 = (v: number) => Math.min(1, Math.max(0, v));
export function step(a: number, b: number, t: number): number {
  const x = clamp01((t - a) / (b - a));
  return x * x * (3 - 2 * x);
}
export function win(t: number, a: number, b: number, r = 0.3): number {
  return step(a, a + r, t) * (1 - step(b - r, b, t));
}
export const wave = (t: number, f: number, phi = 0) => Math.sin(2 * Math.PI * f * t + phi);
export const pulse = (t: number, f: number) => Math.max(0, Math.sin(Math.PI * f * t)) ** 1.25;
export const easeInOut = (x: number) => {
  const v = clamp01(x);
  return v < 0.5 ? 4 * v * v * v : 1 - (-2 * v + 2) ** 3 / 2;
};

/** What an activity's curve gets: time, progress, length (3 s when held), body side. */
interface Ctx { t: number; p: number; d: number; side: number; facing: Facing; coolerSide: number }
type Motion = (q: RobotPose, c: Ctx) => void;

const sitDown = (q: RobotPose) => {
  q.sit = 1;
  q.armLF = Math.max(q.armLF, 12);
  q.armRF = Math.max(q.armRF, 12);
};
const towards = (facing: Facing, frontDir = 1) => (facing === "left" ? -1 : facing === "right" ? 1 : frontDir);

function walkLike(q: RobotPose, c: Ctx, sneak: boolean) {
  const { t } = c;
  const i = wave(t, sneak ? 1.1 : 1.8);
  q.yaw = (sneak ? 40 : 62) * towards(c.facing);
  const swing = sneak ? 30 : 27;
  q.legLF = swing * i;
  q.legRF = -swing * i;
  q.legLY = Math.max(0, i) * 0.035;
  q.legRY = Math.max(0, -i) * 0.035;
  q.armLF = -22 * i;
  q.armRF = 22 * i;
  q.bob = Math.abs(i) * 0.035;
  q.sway = 3 * i;
  q.nod = -2 + 2 * Math.abs(i);
  if (sneak) {
    q.bob -= 0.06;
    q.lean = 12;
    q.armLF = 38 + 8 * i;
    q.armRF = 38 - 8 * i;
    q.armLO = -8;
    q.armRO = -8;
    q.turn = -0.6 * q.yaw + 18 * wave(t, 0.4);
  }
}

function hopLike(q: RobotPose, c: Ctx, celebrate: boolean) {
  const f = (celebrate ? 2 : 1) / c.d;
  const h = pulse(c.t, f);
  const landing = (1 - h) * Math.max(0, Math.cos(2 * Math.PI * f * c.t)) * 0.5;
  q.y = 0.2 * h;
  q.squash = 1 + 0.05 * h - 0.12 * landing;
  q.nod = -6 * h;
  if (celebrate) {
    q.armLO = 120 + 8 * wave(c.t, 3);
    q.armRO = 120 - 8 * wave(c.t, 3);
    q.legRF = -48 * h;
  }
}

function climbLike(q: RobotPose, c: Ctx, struggle: boolean) {
  q.yaw = c.side === 0 ? 180 : 90 * c.side;
  const f = struggle ? 3.2 : 1.3;
  q.armLO = 118 + 16 * wave(c.t, f);
  q.armRO = 118 - 16 * wave(c.t, f);
  q.armLF = 65;
  q.armRF = 65;
  q.legLF = 28 * wave(c.t, f);
  q.legRF = -28 * wave(c.t, f);
  q.nod = -12;
  if (struggle) {
    q.roll = 4 * wave(c.t, 6);
    q.legLY = Math.max(0, wave(c.t, f)) * 0.05;
    q.legRY = Math.max(0, -wave(c.t, f)) * 0.05;
  }
}

/** Arms reaching towards the water cooler, body shifted to its side. */
function coolerArm(q: RobotPose, c: Ctx, forward: number, out: number) {
  q.x = 0.16 * c.coolerSide;
  if (c.coolerSide < 0) {
    q.armLF = forward;
    q.armLO = out;
  } else {
    q.armRF = forward;
    q.armRO = out;
  }
  q.turn = 14 * c.coolerSide;
  q.yaw = 18 * c.coolerSide;
}

const motions: Record<string, Motion> = {
  none: () => {},
  walk: (q, c) => walkLike(q, c, false),
  sneak: (q, c) => walkLike(q, c, true),
  moonwalk: (q, c) => {
    walkLike(q, c, false);
    q.yaw = -q.yaw;
    q.legLY = Math.max(0, wave(c.t, 1.8)) * 0.06;
    q.legRY = Math.max(0, -wave(c.t, 1.8)) * 0.06;
    q.lean = -6;
  },
  wave: (q, { t, d }) => {
    const e = win(t, 0, d, 0.35);
    q.armRO = 7 + e * (112 + 18 * wave(t, 1.7));
    q.armRF = 28 * e;
    q.tilt = 9 * e;
    q.sway = 3 * e;
    q.turn = -6 * e;
  },
  waveBoth: (q, { t, d }) => {
    const e = win(t, 0, d, 0.35);
    q.armRO = 7 + e * (112 + 18 * wave(t, 1.7));
    q.armLO = 7 + e * (112 - 18 * wave(t, 1.7));
    q.armLF = q.armRF = 20 * e;
    q.y = 0.03 * e * Math.abs(wave(t, 1.7));
    q.tilt = 6 * e * wave(t, 0.85);
  },
  celebrate: (q, c) => hopLike(q, c, true),
  hop: (q, c) => hopLike(q, c, false),
  nod: (q, { t }) => {
    q.nod = Math.max(0, wave(t, 2.2)) * 14 * (1 - step(0.5, 0.9, t));
  },
  dangle: (q, { t }) => {
    q.armLO = q.armRO = 122 + 6 * wave(t, 1.1);
    q.armLF = q.armRF = 15;
    q.legLF = 20 * wave(t, 1.1);
    q.legRF = -20 * wave(t, 1.1);
    q.roll = 4 * wave(t, 0.55);
    q.squash = 1.04;
    q.nod = -6;
    q.y = 0.04;
  },
  land: (q, { t }) => {
    const e = 1 - step(0.06, 0.45, t);
    q.squash = 1 - 0.16 * e;
    q.armLO = q.armRO = 7 + 40 * e;
    q.nod = 6 * e;
  },
  climb: (q, c) => climbLike(q, c, false),
  struggle: (q, c) => climbLike(q, c, true),
  fall: (q, { p }) => {
    q.yaw = 180 * (1 - easeInOut(p));
    q.armLO = 120 + 14 * wave(p, 4);
    q.armRO = 120 - 14 * wave(p, 4);
    q.legLF = 30 * wave(p, 4);
    q.legRF = -30 * wave(p, 4);
    q.squash = 1.05;
  },
  spin: (q, { p }) => {
    q.yaw = 720 * easeInOut(p);
    q.armLO = q.armRO = 80;
    q.y = 0.05 * Math.sin(Math.PI * p);
    q.tilt = 10 * Math.sin(Math.PI * p);
  },
  nap: (q, { t }) => {
    const e = step(0, 1, t);
    q.roll = 80 * e;
    q.y = 0.5 * e;
    q.x = -0.62 * e;
    q.sit = 0;
    q.bob = 0.01 * wave(t, 0.3);
    q.nod = 4 * e;
  },
  hide: (q, { t }) => {
    const e = step(0, 0.45, t);
    q.y = -1.35 * e;
    q.armLF = q.armRF = 140 * e;
    q.nod = 8 * e;
  },
  pounce: (q, { p }) => {
    const crouch = 1 - step(0.25, 0.3, p);
    const leap = step(0.3, 0.85, p) * (1 - step(0.9, 1, p));
    q.sit = 0.28 * crouch;
    q.y = 0.22 * leap;
    q.lean = 20 * leap;
    q.armLF = q.armRF = 150 * leap;
  },
  // ---- the rest, in the same style: an envelope on a few targets plus small waves ----
  look: (q, { t, d }) => {
    const e = win(t, 0, d, 0.4);
    q.turn = 22 * e * wave(t, 1 / d);
    q.tilt = -2 + 4 * e * wave(t, 2 / d);
  },
  lookFar: (q, { t, d }) => {
    const e = win(t, 0, d, 0.5);
    q.nod = -2 - 10 * e;
    q.turn = 12 * e;
    q.armRF = 95 * e;
    q.armRO = 30 * e;
    q.lean = -4 * e;
  },
  stretch: (q, { t, d }) => {
    const e = win(t, 0, d, 0.7);
    q.armLO = q.armRO = 6 + 112 * e;
    q.y = 0.06 * e;
    q.squash = 1 + 0.04 * e;
    q.nod = -2 - 8 * e;
    q.sway = 4 * e * wave(t, 0.5);
  },
  drink: (q, { t, d }) => {
    const e = win(t, 0, d, 0.5);
    q.armRF = 118 * e;
    q.armRO = 20 * e;
    q.nod = -2 - 14 * e * step(0.6, 1, t);
    q.lean = -3 * e;
  },
  sip: (q, c) => motions.drink(q, c),
  standUp: (q, { t, d }) => {
    q.sit = 1 - step(0, d, t);
    q.lean = 10 * Math.sin(Math.PI * Math.min(1, t / d));
  },
  attend: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.tilt = 6 * e;
    q.nod = -2 + 3 * e;
    q.lean = 4 * e;
  },
  inspect: (q, { t, d }) => {
    const e = win(t, 0, d, 0.4);
    q.lean = 18 * e;
    q.nod = 12 * e;
    q.turn = 15 * e * wave(t, 0.6);
    q.armRF = 40 * e;
  },
  fidget: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armLF = 30 * e + 10 * e * wave(t, 2.2);
    q.armRF = 30 * e - 10 * e * wave(t, 2.2);
    q.sway = 2 * e * wave(t, 1.1);
    q.nod = 4 * e;
  },
  balance: (q, { t, d }) => {
    const e = win(t, 0, d, 0.4);
    q.legRY = 0.1 * e;
    q.legRF = 40 * e;
    q.armLO = q.armRO = 6 + 80 * e;
    q.roll = 7 * e * wave(t, 0.8);
  },
  putAway: (q, { t, d }) => {
    const e = win(t, 0, d, 0.25);
    q.armRF = 50 * e;
    q.lean = 8 * e;
  },
  yawn: (q, { t, d }) => {
    const e = win(t, 0, d, 0.5);
    q.armLO = q.armRO = 6 + 60 * e;
    q.nod = -2 - 12 * e;
    q.squash = 1 + 0.03 * e;
  },
  breathe: (q, { t, d }) => {
    const e = win(t, 0, d, 0.5);
    q.bob = 0.03 * e * Math.sin(Math.PI * 2 * t / 2);
    q.armLO = q.armRO = 6 + 12 * e * (0.5 + 0.5 * Math.sin(Math.PI * t));
    q.nod = -2 - 4 * e;
  },
  type: (q, { t }) => {
    sitDown(q);
    q.armLF = 68 + 9 * wave(t, 4.5);
    q.armRF = 68 - 9 * wave(t, 4.5);
    q.lean = 8;
    q.nod = 12;
  },
  study: (q, { t }) => {
    sitDown(q);
    q.armLF = 68 + 7 * wave(t, 3);
    q.armRF = 68 - 7 * wave(t, 3);
    q.lean = 8;
    q.nod = 10 + 3 * wave(t, 1 / 7);
  },
  read: (q, { t }) => {
    sitDown(q);
    q.armLF = q.armRF = 58;
    q.armLO = q.armRO = 14;
    q.nod = 14;
    q.turn = 6 * wave(t, 0.2);
  },
  bookFlip: (q, { t, d }) => {
    q.armLF = 58;
    q.armRF = 58 + 30 * win(t, 0, d, 0.3) * Math.abs(wave(t, 1.2));
    q.nod = 12;
  },
  dance: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.sway = 9 * e * wave(t, 1.25);
    q.roll = 4 * e * wave(t, 1.25);
    q.armLO = 6 + e * (45 + 45 * wave(t, 1.25));
    q.armRO = 6 + e * (45 - 45 * wave(t, 1.25));
    q.bob = 0.04 * e * Math.abs(wave(t, 2.5));
    q.tilt = 8 * e * wave(t, 1.25);
  },
  shoulderDance: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armLO = 6 + 30 * e * Math.max(0, wave(t, 2.5));
    q.armRO = 6 + 30 * e * Math.max(0, -wave(t, 2.5));
    q.sway = 4 * e * wave(t, 1.25);
    q.tilt = 6 * e * wave(t, 1.25);
  },
  sway: (q, { t, d }) => {
    const e = win(t, 0, d, 0.6);
    q.sway = 6 * e * wave(t, 0.45);
    q.tilt = 5 * e * wave(t, 0.45);
    q.armLO = q.armRO = 6 + 8 * e;
  },
  love: (q, { t, d }) => {
    const e = win(t, 0, d, 0.4);
    q.tilt = 12 * e;
    q.y = 0.04 * e;
    q.armLF = q.armRF = 70 * e;
    q.armLO = q.armRO = -6 * e;
    q.sway = 3 * e * wave(t, 0.9);
  },
  determined: (q, { t, d }) => {
    const e = win(t, 0, d, 0.2);
    q.armLF = q.armRF = 50 * e;
    q.armLO = q.armRO = 20 * e;
    q.nod = 6 * e;
    q.lean = 6 * e;
  },
  stomp: (q, { t, d }) => {
    const e = win(t, 0, d, 0.2);
    const s = pulse(t, 3);
    q.legRY = 0.08 * s * e;
    q.legRF = 20 * s * e;
    q.squash = 1 - 0.05 * e * (1 - s);
    q.armLO = q.armRO = 30 * e;
    q.nod = 6 * e;
  },
  sit: (q, { t }) => {
    sitDown(q);
    q.nod = 2 + 2 * wave(t, 0.3);
  },
  proud: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.lean = -8 * e;
    q.nod = -10 * e;
    q.armLO = q.armRO = -4 * e;
    q.armLF = q.armRF = -20 * e;
    q.y = 0.03 * e;
  },
  trip: (q, { t, d }) => {
    const e = win(t, 0, d, 0.15);
    q.lean = 28 * e;
    q.armLF = q.armRF = 70 * e;
    q.armLO = q.armRO = 40 * e;
    q.legRF = -30 * e;
  },
  brushOff: (q, { t, d }) => {
    const e = win(t, 0, d, 0.25);
    q.armRF = 60 * e;
    q.armRO = -10 * e + 20 * e * wave(t, 3);
    q.nod = 8 * e;
    q.turn = -8 * e;
  },
  doze: (q, { t, d }) => {
    const e = win(t, 0, d, 0.6);
    q.nod = 14 * e * (0.6 + 0.4 * Math.max(0, wave(t, 0.4)));
    q.tilt = -2 + 6 * e;
    q.sway = 2 * e * wave(t, 0.3);
  },
  sleepy: (q, c) => motions.doze(q, c),
  startle: (q, { t, d }) => {
    const e = win(t, 0, d, 0.1);
    q.y = 0.08 * e;
    q.lean = -10 * e;
    q.armLO = q.armRO = 70 * e;
    q.squash = 1 + 0.05 * e;
  },
  wink: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.tilt = 10 * e;
    q.armRF = 40 * e;
    q.armRO = 30 * e;
  },
  reach: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armRO = 6 + 140 * e;
    q.armRF = 20 * e;
    q.y = 0.05 * e;
    q.nod = -12 * e;
  },
  confused: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.tilt = 14 * e;
    q.armRF = 110 * e;
    q.armRO = 40 * e;
    q.turn = 6 * e * wave(t, 1.5);
  },
  scratch: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armRO = 6 + 120 * e;
    q.armRF = 60 * e + 10 * e * wave(t, 4);
    q.tilt = -10 * e;
  },
  dizzy: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.roll = 6 * e * wave(t, 1.3);
    q.sway = 6 * e * wave(t, 1.3, 1);
    q.tilt = 10 * e * wave(t, 1.3, 2);
    q.armLO = q.armRO = 30 * e;
  },
  peekLeft: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.x = -0.3 * e;
    q.lean = 10 * e;
    q.roll = -10 * e;
    q.turn = -20 * e;
  },
  peekRight: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.x = 0.3 * e;
    q.lean = 10 * e;
    q.roll = 10 * e;
    q.turn = 20 * e;
  },
  fold: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armLF = q.armRF = 60 * e;
    q.armLO = 14 * e - 10 * e * wave(t, 1.5);
    q.armRO = 14 * e + 10 * e * wave(t, 1.5);
    q.nod = 14 * e;
  },
  planeFly: (q, { t, d }) => {
    const throwAt = step(0.8, 1.05, t);
    const e = win(t, 0, d, 0.3);
    q.armRO = 20 * e;
    q.armRF = e * (110 - 200 * throwAt + 150 * step(1.05, 1.6, t));
    q.lean = e * (-6 + 14 * throwAt);
    q.nod = -8 * e;
  },
  planeFlop: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.nod = 14 * e;
    q.armLO = q.armRO = 30 * e;
    q.sway = 3 * e * wave(t, 0.8);
  },
  blowBubble: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armRF = 90 * e;
    q.armRO = 12 * e;
    q.nod = -4 * e;
    q.squash = 1 + 0.02 * e * wave(t, 1);
  },
  popBubble: (q, { t, d }) => {
    const e = win(t, 0, d, 0.15);
    q.armRF = 120 * e;
    q.y = 0.05 * e;
    q.lean = -8 * e;
  },
  doodle: (q, { t, d }) => {
    const e = win(t, 0, d, 0.4);
    q.sit = 0.5 * e;
    q.lean = 22 * e;
    q.nod = 18 * e;
    q.armRF = 60 * e + 8 * e * wave(t, 3);
    q.armRO = 10 * e + 6 * e * wave(t, 2.1);
  },
  showDrawing: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armLF = q.armRF = 85 * e;
    q.armLO = q.armRO = 18 * e;
    q.tilt = 8 * e;
    q.y = 0.03 * e * Math.abs(wave(t, 1));
  },
  calm: (q, { t, d }) => {
    const e = win(t, 0, d, 0.4);
    q.nod = -2 + 6 * e;
    q.armLO = q.armRO = 6 + 4 * e;
    q.bob = 0.01 * e * wave(t, 0.5);
  },
  meditate: (q, { t, d }) => {
    const e = win(t, 0, d, 0.6);
    q.sit = e;
    q.armLF = q.armRF = 30 * e;
    q.armLO = q.armRO = 30 * e;
    q.nod = 4 * e;
    q.y = 0.05 * e * (0.5 + 0.5 * wave(t, 0.2));
  },
  wobble: (q, { t, d }) => {
    const e = win(t, 0, d, 0.2);
    q.roll = 8 * e * wave(t, 2.2);
    q.armLO = q.armRO = 50 * e;
    q.sway = 4 * e * wave(t, 2.2, 1);
  },
  relief: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.squash = 1 - 0.04 * e * Math.sin(Math.PI * Math.min(1, t / d));
    q.armRF = 100 * e;
    q.armRO = 20 * e;
    q.nod = 4 * e;
  },
  stack: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.sit = 0.3 * e;
    q.lean = 14 * e;
    q.armLF = q.armRF = 55 * e + 15 * e * Math.max(0, wave(t, 0.7));
  },
  rebuild: (q, c) => motions.stack(q, c),
  topple: (q, { t, d }) => {
    const e = win(t, 0, d, 0.15);
    q.lean = -10 * e;
    q.armLO = q.armRO = 60 * e;
    q.y = 0.05 * e * Math.abs(wave(t, 1.4));
  },
  innocent: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armLF = q.armRF = -25 * e;
    q.armLO = q.armRO = -4 * e;
    q.sway = 4 * e * wave(t, 0.8);
    q.tilt = 6 * e;
  },
  coverEyes: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armLF = q.armRF = 135 * e;
    q.armLO = q.armRO = -12 * e;
    q.nod = 6 * e;
  },
  peekEye: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armLF = 135 * e;
    q.armLO = -12 * e;
    q.armRF = 80 * e;
    q.tilt = 8 * e;
  },
  hero: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armLO = 6 + 20 * e;
    q.armRO = 6 + 150 * e;
    q.armRF = 10 * e;
    q.lean = -6 * e;
    q.nod = -8 * e;
    q.legLO = 10 * e;
    q.legRO = 10 * e;
  },
  crouch: (q, { t, d }) => {
    const e = win(t, 0, d, 0.2);
    q.sit = 0.4 * e;
    q.bob = -0.05 * e;
    q.armLF = q.armRF = 30 * e;
  },
  kick: (q, { t, d }) => {
    const k = step(0.3, 0.5, t) * (1 - step(0.6, 0.9, t));
    const e = win(t, 0, d, 0.2);
    q.legRF = 60 * k - 20 * e * (1 - k);
    q.legRY = 0.05 * k;
    q.armLO = q.armRO = 30 * e;
    q.lean = -6 * k;
  },
  tapFoot: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.legRY = 0.03 * e * Math.max(0, wave(t, 2.5));
    q.armLF = q.armRF = -10 * e;
    q.armLO = q.armRO = 35 * e;
    q.tilt = 6 * e;
  },
  shake: (q, { t, d }) => {
    const e = win(t, 0, d, 0.15);
    q.roll = 5 * e * wave(t, 6);
    q.sway = 4 * e * wave(t, 6, 1);
    q.turn = 12 * e * wave(t, 6);
    q.armLO = q.armRO = 20 * e;
  },
  sniff: (q, { t, d }) => {
    const e = win(t, 0, d, 0.2);
    q.nod = -8 * e + 3 * e * wave(t, 4);
    q.lean = -4 * e;
  },
  sneeze: (q, { t, d }) => {
    const s = step(0.2, 0.35, t);
    const e = win(t, 0, d, 0.1);
    q.nod = e * (-12 + 30 * s);
    q.lean = e * (-6 + 18 * s);
    q.squash = 1 - 0.06 * s * e;
  },
  hiccup: (q, { t, d }) => {
    const e = win(t, 0, d, 0.1);
    const h = Math.max(0, Math.sin(Math.PI * step(0.1, 0.35, t)));
    q.y = 0.06 * h * e;
    q.squash = 1 + 0.05 * h * e;
    q.armLO = q.armRO = 6 + 20 * h * e;
  },
  knock: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armRF = 95 * e;
    q.armRO = 10 * e + 12 * e * Math.max(0, wave(t, 3));
    q.lean = 6 * e;
    q.tilt = 8 * e;
  },
  squat: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    const s = 0.5 - 0.5 * Math.cos(2 * Math.PI * t * 0.66);
    q.sit = 0.55 * s * e;
    q.armLF = q.armRF = 80 * e;
    q.lean = 8 * s * e;
  },
  flex: (q, { t, d }) => {
    const e = win(t, 0, d, 0.25);
    q.armLO = q.armRO = 6 + 90 * e;
    q.armLF = q.armRF = -10 * e;
    q.squash = 1 + 0.03 * e * wave(t, 2);
    q.nod = -6 * e;
  },
  airGuitar: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armLF = 40 * e;
    q.armLO = 50 * e;
    q.armRF = 50 * e + 20 * e * wave(t, 3);
    q.lean = -8 * e;
    q.nod = -6 * e + 8 * e * Math.max(0, wave(t, 1.5));
    q.legLO = q.legRO = 8 * e;
  },
  punch: (q, { t, d }) => {
    const e = win(t, 0, d, 0.2);
    const a = Math.max(0, wave(t, 1.6));
    const b = Math.max(0, -wave(t, 1.6));
    q.armLF = e * (40 + 60 * a);
    q.armRF = e * (40 + 60 * b);
    q.twist = 10 * e * (a - b);
    q.lean = 6 * e;
  },
  track: (q, { t, d }) => {
    const e = win(t, 0, d, 0.4);
    q.turn = 28 * e * wave(t, 0.45);
    q.nod = -8 * e + 6 * e * wave(t, 0.9);
    q.tilt = 6 * e * wave(t, 0.45, 1);
  },
  swat: (q, { t, d }) => {
    const e = win(t, 0, d, 0.15);
    q.armRO = 6 + 130 * e;
    q.armRF = 30 * e * step(0.3, 0.6, t);
    q.y = 0.04 * e;
  },
  grab: (q, { t, d }) => {
    const e = win(t, 0, d, 0.12);
    q.armLF = q.armRF = 100 * e;
    q.lean = 12 * e;
  },
  miss: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.lean = 10 * e;
    q.nod = 14 * e;
    q.armLO = q.armRO = 20 * e;
    q.roll = 3 * e * wave(t, 1);
  },
  crossArms: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armLF = q.armRF = 78 * e;
    q.armLO = q.armRO = -24 * e;
    q.lean = -4 * e;
    q.nod = -4 * e;
    q.turn = -10 * e;
  },
  splat: (q, { t, d }) => {
    const e = win(t, 0, d, 0.1);
    q.squash = 1 - 0.2 * e;
    q.armLO = q.armRO = 80 * e;
    q.legLO = q.legRO = 20 * e;
  },
  bonk: (q, { t, d }) => {
    const e = win(t, 0, d, 0.1);
    q.nod = 12 * e;
    q.tilt = 10 * e * wave(t, 3);
    q.squash = 1 - 0.06 * e;
  },
  cry: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armLF = q.armRF = 120 * e;
    q.armLO = q.armRO = -10 * e;
    q.nod = 8 * e;
    q.bob = 0.015 * e * wave(t, 3);
  },
  sob: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.nod = 12 * e;
    q.squash = 1 - 0.02 * e * Math.max(0, wave(t, 2.5));
    q.armLO = q.armRO = 14 * e;
  },
  sulk: (q, { t }) => {
    sitDown(q);
    q.armLF = q.armRF = 78;
    q.armLO = q.armRO = -24;
    q.lean = 14;
    q.nod = 16 + 2 * wave(t, 0.25);
  },
  wipe: (q, { t, d }) => {
    const e = win(t, 0, d, 0.25);
    q.armRF = 125 * e;
    q.armRO = -10 * e + 12 * e * wave(t, 2);
    q.nod = 8 * e;
  },
  dribble: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armRF = 40 * e + 14 * e * wave(t, 1.5);
    q.armRO = 18 * e;
    q.bob = 0.02 * e * Math.abs(wave(t, 1.5));
    q.nod = 10 * e;
  },
  juggle: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armLF = q.armRF = 60 * e;
    q.nod = -14 * e + 6 * e * wave(t, 1.2);
    q.y = 0.03 * e * Math.abs(wave(t, 1.2));
  },
  hugBall: (q, { t, d }) => {
    const e = win(t, 0, d, 0.3);
    q.armLF = q.armRF = 70 * e;
    q.armLO = q.armRO = -14 * e;
    q.sway = 4 * e * wave(t, 0.7);
    q.tilt = 8 * e;
  },
  pickBottle: (q, c) => {
    const e = win(c.t, 0, c.d, 0.3);
    coolerArm(q, c, 70 * e, 10 * e);
    q.lean = 8 * e;
  },
  fill: (q, c) => {
    coolerArm(q, c, 62, 8);
    q.lean = 10;
    q.nod = 10;
  },
  capBottle: (q, c) => {
    coolerArm(q, c, 60, 6);
    if (c.coolerSide < 0) q.armRF = 60 + 8 * wave(c.t, 3);
    else q.armLF = 60 + 8 * wave(c.t, 3);
    q.nod = 12;
  },
  offer: (q, c) => {
    const e = win(c.t, 0, c.d, 0.3);
    coolerArm(q, c, 80 * e, 6);
    q.turn = 0;
    q.yaw = 0;
    q.tilt = 6 * e;
  },
};

export function knowsPose(activity: string): boolean {
  return Object.prototype.hasOwnProperty.call(motions, activity);
}

/**
 * The target pose `t` seconds into `activity` (duration in seconds, 0 = held).
 * `coolerSide` is the side of the water cooler (−1 left, 1 right).
 */
export function poseFor(activity: string, pose: PoseName, facing: Facing, t: number, duration: number, coolerSide = 1): RobotPose {
  const q: RobotPose = { ...restPose };
  const side = facing === "left" ? -1 : facing === "right" ? 1 : 0;
  q.yaw = 32 * side;
  if (pose === "sit") {
    q.sit = 1;
    q.armLF = q.armRF = 12;
  }
  const d = duration > 0 ? duration : 3;
  const p = duration > 0 ? Math.min(1, Math.max(0, t / duration)) : 0;
  motions[activity]?.(q, { t, p, d, side, facing, coolerSide });
  return q;
}

// ---- springs ----

export interface SpringState { pose: RobotPose; vel: RobotPose }

const omega: Partial<Record<Channel, number>> = {
  nod: 11, turn: 11, tilt: 11, sit: 8, x: 10, y: 15, yaw: 10, squash: 22,
  armLF: 18, armLO: 18, armRF: 18, armRO: 18,
  legLF: 18, legLO: 18, legLY: 18, legRF: 18, legRO: 18, legRY: 18,
};
const ZETA = 0.78;
const zeroPose = (): RobotPose => Object.fromEntries(channels.map((c) => [c, 0])) as unknown as RobotPose;

export function springsAt(target: RobotPose): SpringState {
  return { pose: { ...target }, vel: zeroPose() };
}

/** Moves the spring state towards `target`; returns the sub-steps taken. */
export function stepSprings(state: SpringState, target: RobotPose, dt: number): number {
  const span = Math.min(0.1, Math.max(0, dt));
  const n = Math.max(1, Math.ceil(span * 240 - 1e-9));
  const h = span / n;
  for (const c of channels) {
    const w = omega[c] ?? 13;
    let x = state.pose[c];
    let v = state.vel[c];
    const goal = target[c];
    for (let i = 0; i < n; i++) {
      v += (w * w * (goal - x) - 2 * ZETA * w * v) * h;
      x += v * h;
    }
    state.pose[c] = x;
    state.vel[c] = v;
  }
  return n;
}

/** Brings the drawn yaw within ±180° of the new target so turns take the short way. */
export function unwrapYaw(state: SpringState, targetYaw: number): void {
  let yaw = state.pose.yaw;
  while (yaw - targetYaw > 180) yaw -= 360;
  while (yaw - targetYaw < -180) yaw += 360;
  state.pose.yaw = yaw;
}

export function springsSettled(state: SpringState, target: RobotPose): boolean {
  return channels.every((c) => Math.abs(state.pose[c] - target[c]) <= 0.02 && Math.abs(state.vel[c]) < 0.05);
}
