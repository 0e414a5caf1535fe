// The robot's faces as plain shape lists in an 80 × 56 box. The same list is
// drawn as SVG by the flat robot and painted onto the face texture of the 3D
// robot, so both drawings always show the same face.
import type { Activity } from "../activities";

export const expressions = [
  "neutral", "listening", "calm", "content", "focused", "happy", "determined", "pout", "surprised",
  "dizzy", "love", "innocent", "blink", "mischievous", "veryHappy", "curious", "thinking", "sleepy",
  "sleeping", "wink", "concerned", "annoyed", "cry", "sniffle", "yawn",
] as const;
export type Expression = (typeof expressions)[number];
export type FaceIcon = "gear";
export interface Look { x: number; y: number }

/** "glow" stands for the screen theme's glow colour. */
export type Paint = "glow" | string;

interface ShapeStyle {
  fill?: Paint;
  stroke?: Paint;
  width?: number;
  opacity?: number;
  /** Drawn without the soft glow (pupils and their highlights). */
  noGlow?: boolean;
  evenOdd?: boolean;
}
export type FaceShape =
  | ({ kind: "path"; d: string } & ShapeStyle)
  | ({ kind: "ellipse"; cx: number; cy: number; rx: number; ry: number } & ShapeStyle);

export const FACE_W = 80;
export const FACE_H = 56;
export const EYES = [22, 58] as const;
export const EYE_Y = 25;
export const PUPIL = "#202d33";
export const HIGHLIGHT = "#b8ceca";
export const HEART_PINK = "#f2a7b5";
export const TEAR = "#8fd3ff";
export const TEAR_SHINE = "#e6f7ff";

const r2 = (v: number) => Math.round(v * 100) / 100;
const E = (cx: number, cy: number, rx: number, ry: number, style: ShapeStyle): FaceShape => ({
  kind: "ellipse", cx: r2(cx), cy: r2(cy), rx: r2(rx), ry: r2(ry), ...style,
});
const P = (d: string, style: ShapeStyle): FaceShape => ({ kind: "path", d, ...style });
const line = (d: string, width: number): FaceShape => P(d, { stroke: "glow", width });

function pupilOffset(look: Look): [number, number] {
  return [look.x * 1.6, -1.3 + look.y * 1.6];
}

/** A glowing open eye (half-height `size`) with its pupil moved by the gaze. */
function openEye(cx: number, look: Look, size = 11.2, pupil = 6.8, highlight = true): FaceShape[] {
  const [dx, dy] = pupilOffset(look);
  const px = cx + dx;
  const py = EYE_Y + dy;
  const out = [E(cx, EYE_Y, size * 0.82, size, { fill: "glow" }), E(px, py, 0.43 * pupil, 0.5 * pupil, { fill: PUPIL, noGlow: true })];
  if (highlight) out.push(E(px - pupil * 0.16, py - pupil * 0.2, pupil / 6, pupil / 6, { fill: HIGHLIGHT, noGlow: true }));
  return out;
}

/** The lower half of an eye: lids half down. `top` raises the lid line. */
function lowerHalf(cx: number, size: number, top = EYE_Y, fill: Paint = "glow", opacity?: number): FaceShape {
  const rx = size * 0.82;
  const ry = EYE_Y + size - top;
  return P(`M${r2(cx - rx)} ${top} A${r2(rx)} ${r2(ry)} 0 0 0 ${r2(cx + rx)} ${top} Z`, { fill, opacity });
}

const smallSmile = () => line("M36 34 Q40 37.4 44 34", 1.8);
const bigSmile = () => line("M35.5 33.5 Q40 40 44.5 33.5", 2.6);
const wideSmile = () => line("M34.5 34.5 Q40 38.4 45.5 34.5", 2.2);
const flatMouth = () => line("M37 35.5 L43 35.5", 2.4);
const openMouth = (rx = 2.4, ry = 2.2) => E(40, 36, rx, ry, { stroke: "glow", width: 1.8 });
const wavyMouth = () => line("M34 35.4 Q37 33.2 40 35.4 Q43 37.6 46 35.4", 1.8);
const slantBrows = () => [line("M13 9.5 L29.5 12.8", 2), line("M67 9.5 L50.5 12.8", 2)];
const sadBrows = () => [line("M14 12.5 L29 8.5", 2), line("M66 12.5 L51 8.5", 2)];
const chevrons = () => [line("M15 18 L28 25 L15 32", 2.4), line("M65 18 L52 25 L65 32", 2.4)];

function spiral(cx: number): FaceShape {
  const turns = 2.2;
  const steps = 44;
  let d = "";
  for (let i = 0; i <= steps; i++) {
    const a = (i / steps) * turns * Math.PI * 2;
    const r = 0.8 + (i / steps) * 8.6;
    d += `${i === 0 ? "M" : "L"}${r2(cx + Math.cos(a) * r)} ${r2(EYE_Y + Math.sin(a) * r)} `;
  }
  return line(d.trim(), 1.8);
}

function heart(cx: number, cy: number, s: number, fill: Paint): FaceShape {
  const p = (x: number, y: number) => `${r2(cx + x * s)} ${r2(cy + y * s)}`;
  return P(`M${p(0, 0.9)} C${p(-1.3, 0.05)} ${p(-1.05, -0.95)} ${p(-0.5, -0.95)} C${p(-0.2, -0.95)} ${p(0, -0.7)} ${p(0, -0.5)} C${p(0, -0.7)} ${p(0.2, -0.95)} ${p(0.5, -0.95)} C${p(1.05, -0.95)} ${p(1.3, 0.05)} ${p(0, 0.9)} Z`, { fill });
}

function star(cx: number, cy: number, r: number, inner: number): FaceShape {
  let d = "";
  for (let i = 0; i < 10; i++) {
    const a = -Math.PI / 2 + (i * Math.PI) / 5;
    const rr = i % 2 === 0 ? r : r * inner;
    d += `${i === 0 ? "M" : "L"}${r2(cx + Math.cos(a) * rr)} ${r2(cy + Math.sin(a) * rr)} `;
  }
  return P(`${d}Z`, { fill: "glow", stroke: "glow", width: 1.2 });
}

/** The gear shown while the quick menu is open: eight teeth around a hole. */
export function gearIcon(): FaceShape[] {
  const cx = 40, cy = 28, outer = 17, root = 13, hole = 5.6;
  let d = "";
  for (let i = 0; i < 8; i++) {
    const a = (i / 8) * Math.PI * 2;
    const w = Math.PI / 8;
    const pts = [
      [root, a - w * 0.95], [outer, a - w * 0.5], [outer, a + w * 0.5], [root, a + w * 0.95],
    ];
    for (const [r, t] of pts) d += `${d === "" ? "M" : "L"}${r2(cx + Math.cos(t) * r)} ${r2(cy + Math.sin(t) * r)} `;
  }
  d += `Z M${r2(cx + hole)} ${cy} A${hole} ${hole} 0 1 0 ${r2(cx - hole)} ${cy} A${hole} ${hole} 0 1 0 ${r2(cx + hole)} ${cy} Z`;
  return [P(d, { fill: "glow", evenOdd: true })];
}

const isZero = (look: Look) => look.x === 0 && look.y === 0;

/** The drawing of an expression with the pupils following `look` (−1..1 each way, y down). */
export function faceFor(expression: Expression, look: Look = { x: 0, y: 0 }): FaceShape[] {
  const [L, R] = EYES;
  const both = (size?: number, pupil?: number, lk: Look = look, hl = true) => [...openEye(L, lk, size, pupil, hl), ...openEye(R, lk, size, pupil, hl)];
  switch (expression) {
    case "neutral":
    case "listening":
    case "calm":
      return [...both(), smallSmile()];
    case "content":
    case "focused":
      return [...both(), wideSmile()];
    case "happy":
      return [...both(), bigSmile()];
    case "determined":
      return [...both(), ...slantBrows(), smallSmile()];
    case "pout":
      return [...both(), ...slantBrows(), line("M36 36.8 Q40 33 44 36.8", 1.8)];
    case "surprised":
      return [...both(10.5, 4.6), openMouth(2.4, 3.4)];
    case "dizzy":
      return [spiral(L), spiral(R), flatMouth()];
    case "love":
      return [heart(L, 25.5, 10, HEART_PINK), heart(R, 25.5, 10, HEART_PINK), bigSmile()];
    case "innocent":
      return [...both(undefined, 6, { x: 0, y: -1 }), smallSmile()];
    case "blink":
      return [line("M15 25 L29 25", 2.2), line("M51 25 L65 25", 2.2), smallSmile()];
    case "mischievous":
      return [...openEye(L, look, 9.4, 5.7), ...openEye(R, look, 10, 5.7), line("M13 8 Q21 2.5 30 6.5", 2), line("M35 35.2 Q40 36.6 45.5 32.4", 1.9)];
    case "veryHappy":
      return [star(L, EYE_Y, 10, 0.45), star(R, EYE_Y, 10, 0.45), P("M34.5 32.5 Q40 33.6 45.5 32.5 Q44.6 41.5 40 41.5 Q35.4 41.5 34.5 32.5 Z", { fill: "glow" })];
    case "curious":
      return [...openEye(L, look, 10.3, 5.8), ...openEye(R, look, 9.8, 5.8), smallSmile()];
    case "thinking": {
      const lk = isZero(look) ? { x: -0.6, y: -0.7 } : look;
      return [...both(undefined, undefined, lk), line("M14 9 Q22 4.5 30 8", 2), line("M50 8 Q58 4.5 66 9", 2), wavyMouth()];
    }
    case "sleepy": {
      const down = { x: look.x, y: look.y };
      const [dx, dy] = pupilOffset(down);
      return [
        lowerHalf(L, 11.2), lowerHalf(R, 11.2),
        E(L + dx, EYE_Y + 3 + dy + 1.3, 0.86 * 4.4 * 0.65, 4.4 * 0.65, { fill: PUPIL, noGlow: true }),
        E(R + dx, EYE_Y + 3 + dy + 1.3, 0.86 * 4.4 * 0.65, 4.4 * 0.65, { fill: PUPIL, noGlow: true }),
        flatMouth(),
      ];
    }
    case "sleeping":
      return [line("M14.5 24 Q22 30 29.5 24", 2.2), line("M50.5 24 Q58 30 65.5 24", 2.2), E(40, 35.6, 1.7, 1.3, { stroke: "glow", width: 1.6 })];
    case "wink":
      return [...openEye(L, look, 11.2, 5.6, true), line("M50.5 27 Q58 19.5 65.5 27", 2.4), bigSmile()];
    case "concerned":
      return [...both(undefined, 4.2), openMouth(1.8, 1.6)];
    case "annoyed": {
      const [dx, dy] = pupilOffset(look);
      return [
        lowerHalf(L, 11.2, 21), lowerHalf(R, 11.2, 21),
        E(L + dx, EYE_Y + dy + 2.5 + 2, 3.8, 4.2, { fill: PUPIL, noGlow: true }),
        E(R + dx, EYE_Y + dy + 2.5 + 2, 3.8, 4.2, { fill: PUPIL, noGlow: true }),
        ...slantBrows(),
        line("M34 35.5 L37 33.8 L40 35.5 L43 33.8 L46 35.5", 1.8),
      ];
    }
    case "cry":
      return [
        ...chevrons(), ...sadBrows(),
        P("M33.5 32 Q40 30.5 46.5 32 Q45.5 42.5 40 42.5 Q34.5 42.5 33.5 32 Z", { fill: "glow" }),
        P("M17 32 Q15.5 44 18 55 L24 55 Q22 44 23 32 Z", { fill: TEAR, opacity: 0.85 }),
        P("M57 32 Q58 44 56 55 L62 55 Q64.5 44 63 32 Z", { fill: TEAR, opacity: 0.85 }),
      ];
    case "sniffle": {
      const lk = { x: look.x / 2, y: Math.max(0.4, look.y) };
      const shapes = both(10.6, 6.2, lk);
      return [
        ...shapes,
        lowerHalf(L, 10.6, 28, TEAR, 0.7), lowerHalf(R, 10.6, 28, TEAR, 0.7),
        E(L + 4.5, 31.5, 0.9, 0.9, { fill: TEAR_SHINE, noGlow: true }), E(R + 4.5, 31.5, 0.9, 0.9, { fill: TEAR_SHINE, noGlow: true }),
        ...sadBrows(), wavyMouth(),
        P("M14 38 Q12 42 14 43.5 Q16 42 14 38 Z", { fill: TEAR, stroke: TEAR, width: 1 }),
        P("M66 38 Q64 42 66 43.5 Q68 42 66 38 Z", { fill: TEAR, stroke: TEAR, width: 1 }),
      ];
    }
    case "yawn":
      return [...chevrons(), openMouth(3.4, 4.6)];
  }
}

/** The default face of each activity; activities without one keep the page's face. */
const faceGroups: [Expression, Activity[]][] = [
  ["happy", ["wave", "nod", "stretch", "land", "dance", "proud", "shoulderDance", "planeFly", "showDrawing", "relief", "coverEyes", "hop", "tapFoot", "shake", "dribble", "hugBall", "capBottle", "offer"]],
  ["calm", ["drink", "sip", "calm", "meditate"]],
  ["yawn", ["yawn", "sniff"]],
  ["veryHappy", ["celebrate", "spin", "flex", "airGuitar", "juggle"]],
  ["curious", ["dangle", "inspect", "sneak", "confused", "peekLeft", "peekRight", "blowBubble", "knock", "track", "pickBottle"]],
  ["focused", ["type", "study", "fold", "doodle", "stack", "fill"]],
  ["content", ["read", "sit", "sway"]],
  ["love", ["love", "waveBoth"]],
  ["neutral", ["attend", "fidget", "standUp", "putAway", "bookFlip"]],
  ["mischievous", ["balance", "kick", "moonwalk"]],
  ["determined", ["determined", "climb", "reach", "rebuild", "hero", "squat", "punch", "swat", "pounce", "grab"]],
  ["concerned", ["struggle", "wobble"]],
  ["surprised", ["fall", "trip", "startle", "planeFlop", "popBubble", "topple", "sneeze", "hiccup", "miss"]],
  ["pout", ["stomp"]],
  ["wink", ["brushOff", "wink", "peekEye"]],
  ["sleepy", ["doze", "sleepy"]],
  ["dizzy", ["dizzy", "splat", "bonk"]],
  ["innocent", ["innocent"]],
  ["sleeping", ["nap"]],
  ["thinking", ["scratch"]],
  ["annoyed", ["crossArms"]],
  ["cry", ["cry", "sob"]],
  ["sniffle", ["sulk", "wipe"]],
];
const faceByActivity = new Map<string, Expression>(faceGroups.flatMap(([face, acts]) => acts.map((a) => [a, face] as [string, Expression])));

export function activityFace(activity: string): Expression | undefined {
  return faceByActivity.get(activity);
}

export function isExpression(name: string): name is Expression {
  return (expressions as readonly string[]).includes(name);
}

// ---- countdown face ----

export interface Countdown { endsAt: number; seconds: number }
export interface CountdownFrame { left: number; ring: number; pop: number; moving: boolean; nextInMs: number }

const easeOut = (x: number) => 1 - (1 - x) ** 3;

/** The countdown face at `now`: seconds left, the ring's share, the number's pop. */
export function countdownFrame(countdown: Countdown, now: number, reducedMotion: boolean): CountdownFrame {
  const remainingMs = countdown.endsAt - now;
  // An end that has already passed shows 0, never a negative number.
  const left = Math.max(0, Math.ceil(remainingMs / 1000));
  if (left === 0) return { left: 0, ring: 0, pop: 0, moving: false, nextInMs: Infinity };
  const seconds = Math.max(1, countdown.seconds);
  const intoSecond = ((left * 1000 - remainingMs) % 1000 + 1000) % 1000;
  const a = intoSecond;
  const nextInMs = remainingMs - (left - 1) * 1000 + 5;
  if (reducedMotion) return { left, ring: Math.min(1, left / seconds), pop: 0, moving: false, nextInMs };
  const s = easeOut(Math.min(1, a / 420));
  return {
    left,
    ring: Math.min(1, (left + 1 - s) / seconds),
    pop: a < 320 ? 1 - easeOut(a / 320) : 0,
    moving: a < 420,
    nextInMs,
  };
}

/** The number in the middle of the countdown ring and its font size. */
export function countdownLabel(left: number): { text: string; size: number } {
  const text = left < 60 ? String(left) : `${Math.floor(left / 60)}:${String(left % 60).padStart(2, "0")}`;
  const size = text.length === 1 ? 25 : text.length === 2 ? 22 : text.length <= 4 ? 15 : 12;
  return { text, size };
}

/** The ring's arc, clockwise from the top, as a path in the face box. */
export function ringPath(share: number, cx = 40, cy = 28, r = 22): string {
  const s = Math.max(0, Math.min(1, share));
  if (s <= 0) return "";
  if (s >= 0.9999) return `M${cx} ${cy - r} A${r} ${r} 0 1 1 ${cx - 0.01} ${cy - r}`;
  const a = -Math.PI / 2 + s * Math.PI * 2;
  return `M${cx} ${cy - r} A${r} ${r} 0 ${s > 0.5 ? 1 : 0} 1 ${r2(cx + Math.cos(a) * r)} ${r2(cy + Math.sin(a) * r)}`;
}
