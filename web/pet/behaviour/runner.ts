// Playing a story one step at a time, and turning a step's planned motion
// into a concrete move that fits the room the robot has.
import type { PetBounds } from "../../shared";
import type { Activity } from "../activities";
import type { Story, StoryStep } from "./stories";

export type StoryAdapter = {
  frame(step: StoryStep | null, story: Story | null, index: number): void;
  stop(settle: boolean): Promise<unknown>;
  prepare?(step: StoryStep): Promise<StoryStep | null> | StoryStep | null;
  move(step: StoryStep): Promise<unknown>;
};

type Wait = { timer: ReturnType<typeof setTimeout>; release: () => void };

export const walking = (act: Activity) => act === "walk" || act === "sneak" || act === "moonwalk";
const TURN_MS = 350;

export class StoryRunner {
  generation = 0;
  private wait: Wait | null = null;
  private stopping: Promise<void> = Promise.resolve();

  constructor(private readonly adapter: StoryAdapter) {}

  /** Plays a story; resolves when it ends or is superseded, rejects when a move fails. */
  async run(story: Story): Promise<void> {
    const stopped = this.cancel(true);
    const n = this.generation;
    await stopped;
    if (this.generation !== n) return;
    try {
      let prop: StoryStep["prop"];
      for (let index = 0; index < story.steps.length; index++) {
        const step = this.adapter.prepare ? await this.adapter.prepare(story.steps[index]) : story.steps[index];
        if (this.generation !== n) return;
        if (!step) continue;
        const dx = step.motion?.dx ?? 0;
        if (step.motion && Math.abs(dx) > 2 && walking(step.act)) {
          const { motion: _motion, ...still } = step;
          const turn: StoryStep = { ...still, act: "none", ms: TURN_MS, look: { x: dx < 0 ? -0.45 : 0.45, y: 0 } };
          if (prop) turn.prop = prop;
          else delete turn.prop;
          this.adapter.frame(turn, story, index);
          await this.pause(TURN_MS);
          if (this.generation !== n) return;
        }
        this.adapter.frame(step, story, index);
        await this.pause(step.ms, step.motion ? this.adapter.move(step) : undefined);
        if (this.generation !== n) return;
        prop = step.prop;
      }
    } catch (failure) {
      // A move cut short by a newer plan is that plan's business.
      if (this.generation !== n) return;
      throw failure;
    } finally {
      if (this.generation === n) await this.cancel(true);
    }
  }

  /** Stops any story at once and asks the adapter to stop; answers the stop chain. */
  cancel(settle = true): Promise<void> {
    this.generation++;
    const wait = this.wait;
    this.wait = null;
    if (wait) {
      clearTimeout(wait.timer);
      wait.release();
    }
    this.adapter.frame(null, null, -1);
    this.stopping = this.stopping.then(() => this.adapter.stop(settle)).then(
      () => undefined,
      () => undefined,
    );
    return this.stopping;
  }

  /** Waits ms and, when given, the move; cancel ends the wait early. */
  private pause(ms: number, move?: Promise<unknown>): Promise<void> {
    return new Promise((resolve, reject) => {
      let pending = move ? 2 : 1;
      const finish = () => {
        if (this.wait === wait) this.wait = null;
        clearTimeout(wait.timer);
        resolve();
      };
      const done = () => {
        if (--pending === 0) finish();
      };
      const wait: Wait = { timer: setTimeout(done, ms), release: finish };
      this.wait = wait;
      move?.then(done, (failure) => {
        if (this.wait === wait) this.wait = null;
        clearTimeout(wait.timer);
        reject(failure);
      });
    });
  }
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const baseSpeed = (act: Activity) => (act === "sneak" ? 25 : act === "moonwalk" ? 30 : 48);
const paceDivisor = (act: Activity) => (act === "sneak" ? 25 : act === "moonwalk" ? 30 : 42);

/** The concrete step for the room in bounds: target, lift, duration, facing, pace and easing. */
export function resolveMotion(step: StoryStep, bounds: PetBounds, robotSize: number): StoryStep {
  const motion = step.motion;
  if (!motion) return step;
  const L = Math.max(0, bounds.left);
  const R = Math.max(0, bounds.right);
  let dx: number;
  switch (motion.edge) {
    case "left":
      dx = -L;
      break;
    case "right":
      dx = R;
      break;
    case "far":
      dx = L > R ? -L : R;
      break;
    case "nearest":
      dx = L < R ? -L : R;
      break;
    case "center":
      dx = (R - L) / 2;
      break;
    default: {
      dx = motion.dx;
      if (dx !== 0) {
        const room = dx < 0 ? L : R;
        if (room < Math.min(24, Math.abs(dx) * 0.35)) dx = -dx;
      }
      dx = clamp(dx, -L, R);
    }
  }
  // A work area shorter than the window leaves no room to lift at all: a
  // negative maxLift must not turn into a negative lift.
  const lift = Math.max(0, Math.min(motion.lift ?? 0, bounds.maxLift));

  const walks = walking(step.act);
  const scale = robotSize / 96;
  const speed = baseSpeed(step.act) * scale * (step.pace ?? 1);
  const ms = Math.round(walks ? clamp((Math.abs(dx) / speed) * 1000, 450, 60_000) : step.ms);

  let facing = step.facing;
  if (motion.atEdge && !walks) facing = L < R ? "left" : "right";
  else if (dx < 0) facing = "left";
  else if (dx > 0) facing = "right";

  const out: StoryStep = { ...step, ms, motion: { ...motion, dx, lift } };
  if (facing) out.facing = facing;
  if (walks && Math.abs(dx) < 2) {
    out.act = "look";
    out.motion!.ease = motion.ease ?? "soft";
    return out;
  }
  if (walks) {
    out.pace = clamp(Math.abs(dx) / (ms / 1000) / paceDivisor(step.act) / scale, 0.25, 2.5);
    out.motion!.ease = "linear";
  } else {
    out.motion!.ease = motion.ease ?? "soft";
  }
  return out;
}
