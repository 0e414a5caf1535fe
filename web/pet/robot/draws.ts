// What to draw for one frame: the figure, its shadows, occluders and props,
// as a list of {mesh, matrix, material}. Plain numbers only; the renderer
// turns the list into GPU work.
import type { RobotPose } from "./pose";

export type Mat4 = Float32Array;
export interface Draw {
  mesh: string;
  matrix: Mat4;
  material: string;
  /** The occluder sphere this draw belongs to (skipped by its own occlusion), or −1. */
  self: number;
  /** Extra opacity (prop fades), 1 = as the material says. */
  opacity: number;
}
export interface Occluder { x: number; y: number; z: number; r: number }
export interface DrawList { draws: Draw[]; occluders: Occluder[] }

// ---- a small column-major 4×4 matrix kit ----
const DEG = Math.PI / 180;
export function identity(): Mat4 {
  const m = new Float32Array(16);
  m[0] = m[5] = m[10] = m[15] = 1;
  return m;
}
export function mul(a: Mat4, b: Mat4): Mat4 {
  const o = new Float32Array(16);
  for (let c = 0; c < 4; c++) {
    for (let r = 0; r < 4; r++) {
      let s = 0;
      for (let k = 0; k < 4; k++) s += a[k * 4 + r] * b[c * 4 + k];
      o[c * 4 + r] = s;
    }
  }
  return o;
}
export function T(x: number, y: number, z: number): Mat4 {
  const m = identity();
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}
export function S(x: number, y = x, z = x): Mat4 {
  const m = identity();
  m[0] = x;
  m[5] = y;
  m[10] = z;
  return m;
}
export function Rx(deg: number): Mat4 {
  const c = Math.cos(deg * DEG), s = Math.sin(deg * DEG);
  const m = identity();
  m[5] = c; m[6] = s; m[9] = -s; m[10] = c;
  return m;
}
export function Ry(deg: number): Mat4 {
  const c = Math.cos(deg * DEG), s = Math.sin(deg * DEG);
  const m = identity();
  m[0] = c; m[2] = -s; m[8] = s; m[10] = c;
  return m;
}
export function Rz(deg: number): Mat4 {
  const c = Math.cos(deg * DEG), s = Math.sin(deg * DEG);
  const m = identity();
  m[0] = c; m[1] = s; m[4] = -s; m[5] = c;
  return m;
}
const chain = (...ms: Mat4[]) => ms.reduce((a, b) => mul(a, b));
export function apply(m: Mat4, x: number, y: number, z: number): [number, number, number] {
  return [m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13], m[2] * x + m[6] * y + m[10] * z + m[14]];
}

export type Prop = "desk" | "book" | "plane" | "bubbles" | "drawing" | "mug" | "blocks" | "cape" | "ball" | "cooler" | "bottle";
export const props: Prop[] = ["desk", "book", "plane", "bubbles", "drawing", "mug", "blocks", "cape", "ball", "cooler", "bottle"];

export interface DrawInput {
  pose: RobotPose;
  activity: string;
  /** Seconds into the activity. */
  t: number;
  /** Seconds; 0 = held. */
  duration: number;
  prop: Prop | null;
  headphones: boolean;
  propMix: number;
  outgoingProp: Prop | null;
  coolerSide: number;
  /** Distance walked in the current story step, in stage units. */
  travel: number;
}

interface Frames { root: Mat4; upper: Mat4; head: Mat4; handL: Mat4; handR: Mat4 }

export function robotDraws(input: DrawInput): DrawList {
  const { pose: q, headphones } = input;
  const draws: Draw[] = [];
  const add = (mesh: string, matrix: Mat4, material: string, self = -1, opacity = 1) => draws.push({ mesh, matrix, material, self, opacity });

  const f = 1 / Math.sqrt(Math.max(0.5, q.squash));
  const root = chain(T(q.x, q.y, q.z), Rz(q.roll), Rx(q.pitch), Ry(q.yaw), S(f, q.squash, f));
  const drop = 0.15 * q.sit;

  // Legs
  for (const [side, F, O, Y] of [[-1, q.legLF, q.legLO, q.legLY], [1, q.legRF, q.legRO, q.legRY]] as const) {
    const hip = chain(root, T(side * 0.22, 0.3 - drop + Y, 0), Rz(side * (O + 9 * q.sit)), Rx(-(F + 84 * q.sit)), T(0, -0.07, 0));
    add("leg", hip, "shell");
    add("foot", hip, "sole");
    add("footSeam", chain(hip, T(0, -0.13, 0), Rx(90)), "seam");
  }

  // Upper body, turning about a pivot 0.3 lower than its base
  const upper = chain(root, T(0, 0.3 + q.bob - drop, 0), T(0, -0.3, 0), Rz(-q.sway), Rx(q.lean), Ry(q.twist), T(0, 0.3, 0));
  add("torso", chain(upper, T(0, 0.575 - 0.44, 0)), "shell", 1);
  add("neck", chain(upper, T(0, 0.92, 0), Rx(90)), "mint", 1);

  const hands: Mat4[] = [];
  for (const [side, F, O] of [[-1, q.armLF, q.armLO], [1, q.armRF, q.armRO]] as const) {
    add("shoulder", chain(upper, T(side * 0.405, 0.65, -0.025), Rz(side * 8), Ry(90)), "mint", 1);
    add("shoulderRim", chain(upper, T(side * 0.43, 0.65, -0.025), Rz(side * 8), Ry(90)), "joint", 1);
    const arm = chain(upper, T(side * 0.466, 0.65, 0), Rz(side * (12 + O)), Rx(-F), T(0, -0.145, 0));
    const self = side < 0 ? 2 : 3;
    add("arm", arm, "shell", self);
    add("hand", arm, "mint", self);
    add("handSeam", chain(arm, T(0, -0.105, 0), Rx(90)), "seam", self);
    hands.push(chain(arm, T(0, -0.2, 0)));
  }

  // Head
  const head = chain(upper, T(0, 0.9, 0), Ry(q.turn), Rx(q.nod), T(0, 0.53, 0), Rz(-q.tilt));
  add("head", head, "shell", 0);
  add("headSeam", chain(head, T(0, 0, -0.02)), "seam", 0);
  add("screenRim", chain(head, T(0, 0.018, 0.455)), "rim", 0);
  add("screen", chain(head, T(0, 0.018, 0.457)), "screen", 0);
  for (const side of [-1, 1]) {
    add("earPod", chain(head, T(side * 0.728, -0.015, 0.035), Ry(90)), "mint", 0);
    add("earRing", chain(head, T(side * 0.76, -0.015, 0.035), Ry(90)), "joint", 0);
    const nub = chain(head, T(side * 0.4, 0.48, -0.32), Rz(-side * 12), Rx(-24));
    add("nubBase", chain(nub, Rx(-90)), "mint", 0);
    add("nub", chain(nub, T(0, 0.05, 0), Rx(-90)), "mintLight", 0);
  }
  add("backPanel", chain(head, T(0, -0.02, -0.56)), "mint", 0);
  if (headphones) {
    for (const side of [-1, 1]) add("headphoneCup", chain(head, T(side * 0.78, -0.015, 0.03), Ry(90)), "dark", 0);
    for (let i = 0; i < 7; i++) {
      const a = -72 + (i * 144) / 6;
      add("bandSegment", chain(head, T(0.79 * Math.sin(a * DEG), 0.62 * Math.cos(a * DEG) + 0.02, 0.03), Rz(-a)), "mint", 0);
    }
  }

  // Shadows on the invisible floor
  const lift = Math.max(0, q.y);
  const widen = 1 + Math.min(1, Math.abs(q.roll) / 90) * 0.8;
  const shrink = Math.max(0.4, 1 - lift * 0.8);
  add("blob", chain(T(q.x, 0.002, q.z), S(0.31 * widen * shrink, 1, 0.18 * shrink)), "shadow", -1, Math.max(0.15, 1 - 2.5 * lift) * (0.3 / 0.32));
  add("floor", chain(T(0, 0.001, 0), S(1.3, 1, 1.3)), "floorCatcher", -1, 1);

  const frames: Frames = { root, upper, head, handL: hands[0], handR: hands[1] };
  if (input.prop && input.propMix > 0) propDraws(input.prop, input, frames, input.propMix, add);
  if (input.outgoingProp && input.propMix < 1) propDraws(input.outgoingProp, input, frames, 1 - input.propMix, add);

  const centre = (m: Mat4, y: number, r: number): Occluder => {
    const [x, yy, z] = apply(m, 0, y, 0);
    return { x, y: yy, z, r };
  };
  const occluders = [centre(head, 0, 0.55), centre(upper, 0.575, 0.4), centre(hands[0], 0.1, 0.1), centre(hands[1], 0.1, 0.1)];
  return { draws, occluders };
}

type Add = (mesh: string, matrix: Mat4, material: string, self?: number, opacity?: number) => void;

function propDraws(prop: Prop, input: DrawInput, fr: Frames, mix: number, add: Add) {
  const { activity, t, duration } = input;
  const d = duration > 0 ? duration : 3;
  const o = mix;
  switch (prop) {
    case "desk": {
      const top = T(0, 0.62, 0.62);
      add("tableTop", chain(top, Rx(90)), "wood", -1, o);
      for (const sx of [-0.8, 0.8]) for (const sz of [-0.28, 0.28]) add("tableLeg", chain(T(sx, 0.33, 0.62 + sz)), "woodDark", -1, o);
      add("laptopBase", chain(top, T(0, 0.04, -0.05), Rx(90)), "silver", -1, o);
      const lid = chain(top, T(0, 0.05, -0.27), Rx(-12), T(0, 0.22, 0));
      add("laptopLid", lid, "silver", -1, o);
      add("laptopLogo", chain(lid, T(0, 0.02, 0.016)), "mintLight", -1, o);
      break;
    }
    case "book": {
      const flip = activity === "bookFlip" ? Math.sin(Math.PI * Math.min(1, t / d)) * 30 : 0;
      const b = chain(fr.upper, T(0, 0.62, 0.55), Rx(-25));
      add("bookCover", b, "lilac", -1, o);
      add("bookPages", chain(b, T(0, 0, 0.02), Ry(flip)), "page", -1, o);
      break;
    }
    case "mug": {
      const m = chain(fr.handR, T(0, -0.02, 0.08));
      add("mug", m, "paper", -1, o);
      add("mugHandle", chain(m, T(0.09, 0, 0), Rx(90), Ry(90)), "paper", -1, o);
      add("coffee", chain(m, T(0, 0.075, 0), Rx(90)), "coffee", -1, o);
      break;
    }
    case "plane": {
      const thrown = activity === "planeFly" ? Math.max(0, t - 0.9) : 0;
      if (thrown > 0) {
        add("plane", chain(T(0.4 + thrown * 0.5, 1.3 + thrown * 0.3 - thrown * thrown * 0.2, 0.4 + thrown * 1.2), Ry(20), Rx(-8)), "paper", -1, o * Math.max(0, 1 - thrown / 1.4));
      } else add("plane", chain(fr.handR, T(0, 0, 0.12), Rx(-10)), "paper", -1, o);
      break;
    }
    case "bubbles": {
      const wand = chain(fr.handR, T(0, 0.05, 0.06), Rx(-60));
      add("wand", wand, "pink", -1, o);
      add("wandRing", chain(wand, T(0, 0.25, 0)), "pink", -1, o);
      const blowing = activity === "blowBubble" || activity === "popBubble";
      const n = blowing ? 4 : 1;
      for (let i = 0; i < n; i++) {
        const age = ((t + i * 0.55) % 2.2) / 2.2;
        const [x, y, z] = apply(wand, 0, 0.25, 0);
        const s = 0.6 + 0.5 * ((i * 37) % 5) / 5;
        add("bubble", chain(T(x - age * 0.5 + i * 0.08, y + age * 0.9, z + age * 0.3), S(s)), "bubble", -1, o * (1 - age * 0.7));
      }
      break;
    }
    case "drawing": {
      add("paper", chain(T(0.1, 0.01, 0.55), Rx(90)), "paper", -1, o);
      add("pencil", chain(fr.handR, T(0, -0.05, 0.05), Rx(30)), "red", -1, o);
      break;
    }
    case "blocks": {
      const topple = activity === "topple" ? Math.min(1, t / 0.6) : 0;
      const built = activity === "stack" || activity === "rebuild" ? Math.min(3, 1 + Math.floor(t / (d / 3))) : 3;
      const colours = ["pink", "blue", "mintLight"];
      for (let i = 0; i < built; i++) {
        const fall = topple * (i + 1);
        add("block", chain(T(0.62 + fall * 0.12, 0.09 + i * 0.18 * (1 - topple) + (topple ? 0 : 0), 0.35 + i * 0.01 + fall * 0.05), Rz(-fall * 30)), colours[i], -1, o);
      }
      break;
    }
    case "cape": {
      const flutter = Math.sin(t * 6) * 0.03;
      add("cape", chain(fr.upper, T(0, 0.82, -0.3), Rx(8 + flutter * 100)), "red", -1, o);
      break;
    }
    case "ball": {
      let m: Mat4;
      if (activity === "dribble") m = T(0.42, 0.16 + Math.abs(Math.sin(Math.PI * t * 1.5)) * 0.45, 0.35);
      else if (activity === "juggle" || activity === "bonk") {
        const [hx, hy, hz] = apply(fr.head, 0, 0.8, 0);
        m = T(hx, hy + Math.abs(Math.sin(Math.PI * t * 1.2)) * 0.4, hz);
      } else if (activity === "kick") {
        const k = Math.max(0, t - 0.45);
        m = T(0.3 + k * 2, 0.16 + k * 1.5 - k * k * 2, 0.4 + k);
      } else if (activity === "hugBall") m = chain(fr.upper, T(0, 0.5, 0.5));
      else if (activity === "walk") m = chain(T(0.55, 0.16, 0.35), Rz(-(input.travel / 0.16) * 57.3));
      else m = T(0.6, 0.16, 0.35);
      add("ball", m, "ball", -1, o);
      add("ballBand", chain(m, Ry(30)), "ballBand", -1, o);
      break;
    }
    case "cooler":
    case "bottle": {
      const side = input.coolerSide;
      const leaving = prop === "bottle" && activity === "walk";
      const cx = side * 0.97 - (leaving ? side * Math.min(2, Math.abs(input.travel)) : 0);
      const fade = o * Math.max(0, 1 - Math.abs(cx - input.pose.x) / 2.2);
      if (fade > 0.01) coolerDraws(cx, activity, t, fade, add);
      const hand = side < 0 ? fr.handL : fr.handR;
      const holding = prop === "bottle" || activity === "fill" || activity === "capBottle" || (activity === "pickBottle" && t > 0.8);
      if (holding) {
        const b = chain(hand, T(0, -0.05, 0.1));
        const level = activity === "fill" ? 0.3 + 0.6 * Math.min(1, t / 3) : prop === "bottle" || activity === "capBottle" ? 0.9 : 0.3;
        add("bottle", b, "glass", -1, o);
        add("flaskWater", chain(b, T(0, -0.16 + (0.26 * level) / 2, 0), S(1, 0.26 * level, 1)), "water", -1, o);
        add("label", chain(b, T(0, 0, 0.066)), "paper", -1, o);
        if (activity === "capBottle" || prop === "bottle") {
          const turn = activity === "capBottle" ? Math.min(1, t / 1) * 540 : 540;
          add("bottleCap", chain(b, T(0, 0.17, 0), Ry(turn)), "mint", -1, o);
        }
      }
      break;
    }
  }
}

function coolerDraws(x: number, activity: string, t: number, o: number, add: Add) {
  add("coolerCabinet", T(x, 0.37, -0.15), "cooler", -1, o);
  add("coolerPanel", T(x, 0.42, 0.11), "recess", -1, o);
  add("coolerTray", T(x, 0.3, 0.14), "silver", -1, o);
  const filling = activity === "fill";
  add("coolerTap", chain(T(x - 0.08, 0.52, 0.13), Rx(filling ? 30 : 0)), "cold", -1, o);
  add("coolerTap", T(x + 0.08, 0.52, 0.13), "hot", -1, o);
  add("coolerCollar", T(x, 0.78, -0.15), "mint", -1, o);
  add("jug", T(x, 1.14, -0.15), "jugGlass", -1, o);
  const level = filling ? 0.85 - 0.1 * Math.min(1, t / 3) : 0.85;
  add("jugWater", chain(T(x, 0.82 + (0.55 * level) / 2, -0.15), S(1, 0.55 * level, 1)), "water", -1, o);
  for (const y of [1.02, 1.22]) add("jugRib", T(x, y, -0.15), "jugGlass", -1, o);
  if (filling) {
    const width = 1 + 0.25 * Math.sin(t * 40);
    add("stream", chain(T(x - 0.08, 0.42, 0.16), S(width, 0.16, width)), "water", -1, o);
    for (let i = 0; i < 3; i++) {
      const age = ((t * 0.8 + i / 3) % 1);
      add("bubble", chain(T(x + (i - 1) * 0.08, 0.9 + age * 0.4, -0.1), S(0.25)), "splash", -1, o * (1 - age));
    }
  }
}
