import { describe, expect, it } from "vitest";

import { createPetWindow, toPhysical } from "./petWindow";

// A clock that moves only when the window sleeps between frames.
function virtualWindow(scale = 1) {
  let t = 0;
  const pet = createPetWindow({
    scale,
    now: () => t,
    sleep: async (ms) => {
      t += ms;
    },
  });
  return { pet, elapsed: () => t };
}

const move = { dx: 0, lift: 0, ms: 100, ease: "soft", robotSize: 96, edgeMode: false };

async function failure(p: unknown): Promise<unknown> {
  try {
    await (typeof p === "function" ? p() : p);
  } catch (e) {
    return e;
  }
  return "no failure";
}

describe("the preview's pet window", () => {
  it("refuses what the native side refuses, with its sentences", async () => {
    const { pet } = virtualWindow();
    const token = pet.pet_motion_stop({ settle: false });
    const cases: [Record<string, unknown>, string][] = [
      [{ ms: 99 }, "story movement out of range"],
      [{ ms: 60001 }, "story movement out of range"],
      [{ lift: -0.5 }, "story movement out of range"],
      [{ robotSize: 69.9 }, "story movement out of range"],
      [{ dx: Number.NaN }, "story movement out of range"],
    ];
    for (const [change, text] of cases) expect(await failure(pet.pet_motion({ ...move, token, ...change }))).toBe(text);
    expect(await pet.pet_motion({ ...move, token, dx: 12000, ms: 100, robotSize: 180 })).toBe(true);
    expect(await failure(async () => pet.pet_bounds({ robotSize: 181 }))).toBe("robot size out of range");
    expect(await failure(async () => pet.pet_cursor({ robotSize: "big" }))).toBe("robot size out of range");
    expect(await failure(async () => pet.pet_walk({ dx: 2000.5 }))).toBe("walk distance out of range");
    expect(await failure(async () => pet.pet_fit({ height: 720.5 }))).toBe("height out of range");
  });

  it("stands at the default place and knows its room", () => {
    const { pet } = virtualWindow();
    expect(pet.position).toEqual({ x: 1624, y: 698 });
    expect(pet.pet_bounds({ robotSize: 96, edgeMode: false })).toEqual({ left: 1624, right: 16, maxLift: 698, lift: 0 });
    // Edge mode: the robot keeps ceil(96 * 0.62) = 60 px from the side.
    expect(pet.pet_bounds({ robotSize: 96, edgeMode: true }).right).toBe(1920 - 140 - 60 - 1624);
  });

  it("answers false to a stale token and to a second movement at once, and a stop ends a movement", async () => {
    const { pet } = virtualWindow();
    const token = pet.pet_motion_stop({ settle: false });
    expect(await pet.pet_motion({ ...move, token: token - 1, dx: -100 })).toBe(false);
    expect(pet.position.x).toBe(1624);
    const running = pet.pet_motion({ ...move, token, dx: -500, ms: 1000 });
    expect(await pet.pet_motion({ ...move, token, dx: -10 })).toBe(false);
    const next = pet.pet_motion_stop({ settle: true });
    expect(next).toBe(token + 1);
    expect(await running).toBe(false);
    expect(pet.position.y).toBe(698);
  });

  it("lifts, then drops onto the floor with the fall easing", async () => {
    const { pet, elapsed } = virtualWindow();
    const token = pet.pet_motion_stop({ settle: false });
    expect(await pet.pet_motion({ ...move, token, lift: 100, ms: 200 })).toBe(true);
    expect(pet.position.y).toBe(598);
    const before = elapsed();
    expect(await pet.pet_settle()).toBe(100);
    expect(elapsed() - before).toBeGreaterThanOrEqual(300);
    expect(pet.position.y).toBe(698);
  });

  it("walks only distances of 8 px and more, shortened at the edge", async () => {
    const { pet } = virtualWindow();
    expect(pet.pet_walk({ dx: 5 })).toEqual({ dx: 0, ms: 0 });
    expect(pet.pet_walk({ dx: -90 })).toEqual({ dx: -90, ms: 2000 });
    pet.pet_motion_stop({ settle: false });
    expect(pet.pet_walk({ dx: 90 })).toEqual({ dx: 16, ms: 355 });
  });

  it("keeps its bottom edge when fitted, at scale 2 in physical pixels", () => {
    const { pet } = virtualWindow(2);
    const bottom = pet.position.y + 680;
    pet.pet_fit({ height: 300 });
    expect(pet.position.y + 600).toBe(bottom);
  });

  it("rounds half away from zero and saturates", () => {
    expect([toPhysical(0.5, 1), toPhysical(-0.5, 1), toPhysical(1.25, 2), toPhysical(1e12, 1), toPhysical(Number.NaN, 1)]).toEqual([
      1, -1, 3, 2147483647, 0,
    ]);
  });
});
