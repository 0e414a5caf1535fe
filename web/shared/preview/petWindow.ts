// The pet window of the browser preview: a window of its own size standing on
// the floor of one screen's work area, moved by the same commands, with the
// native side's ranges, failure texts, claim and generation rules and room
// arithmetic. Nothing moves on the screen; the place is kept in memory.
import type { PetBounds, PetCursor, PetWalk } from "../records";
import type { Args } from "./types";

const FRAME_MS = 1000 / 60;
const WIDTH = 280;

export type Area = { x: number; y: number; width: number; height: number };

type Room = { minX: number; maxX: number; floorY: number };

/** Rounds half away from zero and saturates to the signed 32-bit range; not a number is 0. */
export function toPhysical(value: number, scale: number): number {
  const v = value * scale;
  if (Number.isNaN(v)) return 0;
  const r = Math.sign(v) * Math.round(Math.abs(v));
  return Math.max(-2147483648, Math.min(2147483647, r)) || 0;
}

export function roomAndFloor(area: Area, w: number, h: number, scale: number, robotSize: number, edgeMode: boolean): Room {
  const half = Math.trunc(w / 2);
  const reach = edgeMode ? Math.ceil(robotSize * scale * 0.62) : half;
  const m = Math.min(Math.trunc(area.width / 2), reach);
  const minX = area.x + m - half;
  const maxX = Math.max(minX, area.x + area.width - half - m);
  const floorY = Math.max(area.y, area.y + area.height - h - 2);
  return { minX, maxX, floorY };
}

export const easeSoft = (t: number) => t * t * t * (t * (6 * t - 15) + 10);
export const easeFall = (t: number) => t * t;
const easing = (name: unknown) => (name === "soft" ? easeSoft : name === "fall" ? easeFall : (t: number) => t);

const clamp = (v: number, lo: number, hi: number) => Math.min(Math.max(v, lo), hi);
const isNumber = (v: unknown): v is number => typeof v === "number" && !Number.isNaN(v);
const robotSizeOk = (v: unknown): v is number => isNumber(v) && v >= 70 && v <= 180;

export type PetWindowOptions = {
  area?: Area;
  scale?: number;
  /** Waits for the given time; the tests pass a virtual one. */
  sleep?: (ms: number) => Promise<void>;
  now?: () => number;
};

export function createPetWindow(options: PetWindowOptions = {}) {
  const area: Area = options.area ?? { x: 0, y: 0, width: 1920, height: 1040 };
  const scale = options.scale ?? 1;
  const sleep = options.sleep ?? ((ms: number) => new Promise<void>((r) => setTimeout(r, ms)));
  const now = options.now ?? (() => performance.now());
  const size = { width: Math.round(WIDTH * scale), height: Math.round(340 * scale) };
  // The default place: 16 px inside the right edge, on the floor.
  const pos = { x: area.x + area.width - size.width - 16, y: area.y + area.height - size.height - 2 };
  let busy = false;
  let generation = 0;
  let visible = false;

  function claim(): number | null {
    if (busy) return null;
    busy = true;
    return generation;
  }
  function release(token: number) {
    if (generation === token) busy = false;
  }

  /** The floor under x, kept inside the area. */
  function clampX(x: number) {
    return { x: clamp(x, area.x, Math.max(area.x, area.x + area.width - size.width)), y: area.y + area.height - size.height - 2 };
  }

  async function animate(token: number, tx: number, ty: number, ms: number, ease: (t: number) => number, room: Room) {
    const x0 = pos.x;
    const y0 = pos.y;
    const start = now();
    const duration = Math.max(ms, 1);
    for (;;) {
      const p = Math.min((now() - start) / duration, 1);
      const e = ease(p);
      if (generation !== token) return false;
      pos.x = clamp(x0 + Math.round(e * (tx - x0)), Math.min(x0, room.minX), Math.max(x0, room.maxX));
      pos.y = clamp(y0 + Math.round(e * (ty - y0)), Math.min(y0, area.y), Math.max(y0, room.floorY));
      if (p >= 1) return true;
      await sleep(FRAME_MS);
    }
  }

  return {
    get position() {
      return { ...pos };
    },
    get visible() {
      return visible;
    },
    pet_show: () => {
      visible = true;
    },
    pet_hide: () => {
      visible = false;
    },
    pet_fit: ({ height }: Args) => {
      if (!isNumber(height) || height < 80 || height > 720) throw "height out of range";
      const h = Math.round(height * scale);
      pos.y += size.height - h;
      size.height = h;
    },
    pet_bounds: ({ robotSize, edgeMode }: Args): PetBounds => {
      if (!robotSizeOk(robotSize)) throw "robot size out of range";
      const room = roomAndFloor(area, size.width, size.height, scale, robotSize, edgeMode === true);
      return {
        left: (pos.x - room.minX) / scale,
        right: (room.maxX - pos.x) / scale,
        maxLift: (room.floorY - area.y) / scale,
        lift: (room.floorY - pos.y) / scale,
      };
    },
    // The preview cannot see the pointer outside its page.
    pet_cursor: ({ robotSize }: Args): PetCursor => {
      if (!robotSizeOk(robotSize)) throw "robot size out of range";
      return null;
    },
    pet_motion_stop: ({ settle }: Args): number => {
      generation += 1;
      busy = false;
      if (settle === true) Object.assign(pos, clampX(pos.x));
      return generation;
    },
    pet_motion: async ({ token, dx, lift, ms, ease, robotSize, edgeMode }: Args): Promise<boolean> => {
      if (
        !isNumber(dx) || !Number.isFinite(dx) || Math.abs(dx) > 12000 ||
        !isNumber(lift) || !Number.isFinite(lift) || lift < 0 || lift > 10000 ||
        !isNumber(ms) || ms < 100 || ms > 60000 || !robotSizeOk(robotSize)
      )
        throw "story movement out of range";
      const held = claim();
      if (held === null) return false;
      try {
        if (token !== held) return false;
        const room = roomAndFloor(area, size.width, size.height, scale, robotSize, edgeMode === true);
        const tx = clamp(pos.x + toPhysical(dx, scale), Math.min(room.minX, pos.x), Math.max(room.maxX, pos.x));
        const ty = clamp(room.floorY - toPhysical(lift, scale), Math.min(area.y, pos.y), Math.max(room.floorY, pos.y));
        return await animate(held, tx, ty, ms, easing(ease), room);
      } finally {
        release(held);
      }
    },
    pet_settle: async (): Promise<number> => {
      const held = claim();
      if (held === null) return 0;
      try {
        const to = clampX(pos.x);
        const drop = to.y - pos.y;
        const distance = Math.abs(drop) + Math.abs(to.x - pos.x);
        if (distance >= 2) {
          const ms = Math.trunc(Math.min(18 * Math.sqrt(distance) + 120, 600));
          const room = roomAndFloor(area, size.width, size.height, scale, 96, false);
          if (!(await animate(held, to.x, to.y, ms, easeFall, room))) return 0;
        }
        return Math.max(drop, 0) / scale;
      } finally {
        release(held);
      }
    },
    pet_walk: ({ dx }: Args): PetWalk => {
      if (!isNumber(dx) || !Number.isFinite(dx) || Math.abs(dx) > 2000) throw "walk distance out of range";
      const held = claim();
      if (held === null) return { dx: 0, ms: 0 };
      const to = clampX(pos.x + toPhysical(dx, scale));
      const walked = (to.x - pos.x) / scale;
      if (Math.abs(walked) < 8) {
        release(held);
        return { dx: 0, ms: 0 };
      }
      const ms = Math.trunc((Math.abs(walked) / 45) * 1000);
      const room = roomAndFloor(area, size.width, size.height, scale, 96, false);
      void animate(held, to.x, to.y, ms, (t) => t, room).finally(() => release(held));
      return { dx: walked, ms };
    },
  };
}

export type PetWindow = ReturnType<typeof createPetWindow>;
