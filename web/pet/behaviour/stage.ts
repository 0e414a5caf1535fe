// The story stage: what the running story shows, and the adapter that carries
// its moves out. Inside the desktop program the native motion engine moves the
// whole window; in a browser the stage element slides by a CSS transform.
import type { CSSProperties } from "react";
import type { PetBounds } from "../../shared";
import type { Facing, PoseName } from "../robot";
import { resolveMotion, StoryRunner, walking, type StoryAdapter } from "./runner";
import { copyStep, type Ease, type Story, type StoryStep } from "./stories";

export type Offset = { x: number; y: number };

export type StageState = {
  step: StoryStep | null;
  story: Story | null;
  index: number;
  run: number;
  posture: PoseName;
  heading: Facing;
};

export const emptyStage: StageState = { step: null, story: null, index: -1, run: 0, posture: "stand", heading: "front" };

/** One frame the runner shows: a step of a story, or no step once a story ends. */
export type StageFrame = Pick<StageState, "step" | "story" | "index">;

export type StageOptions = {
  robotSize: number;
  roam: boolean;
  /** The cursor's offset from the robot's head in px, or null. */
  cursor: () => Promise<Offset | null>;
};

export type StageCommands = {
  motionStop: (settle: boolean) => Promise<number>;
  bounds: (robotSize: number, edgeMode: boolean) => Promise<PetBounds>;
  motion: (token: number, dx: number, lift: number, ms: number, ease: string, robotSize: number, edgeMode: boolean) => Promise<boolean>;
};

export type Preview = { x: number; y: number; ms: number; ease: Ease };

export const restingPreview: Preview = { x: 0, y: 0, ms: 0, ease: "soft" };

export type AdapterDeps = {
  desktop: boolean;
  commands: StageCommands;
  options: () => StageOptions;
  mounted: () => boolean;
  showFrame: (frame: StageFrame) => void;
  /** The browser transform as last set, read back at once by the next move. */
  preview: { get: () => Preview; set: (next: Preview) => void };
  /** The box of the element marked data-pet-motion (browser only). */
  box: () => DOMRect | null;
  /** Its current computed transform, mid-transition included. */
  transform: () => string | null;
  viewport: () => { width: number; height: number };
  sleep: (ms: number) => Promise<void>;
};

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const finite = (v: number, fallback = 0) => (Number.isFinite(v) ? v : fallback);
const SETTLE_MS = 450;

/** The native engine refuses moves outside its ranges; every move the page sends stays inside them. */
export function motionArgs(dx: number, lift: number, ms: number, robotSize: number) {
  return {
    dx: clamp(finite(dx), -12_000, 12_000),
    lift: clamp(finite(lift), 0, 10_000),
    ms: clamp(Math.round(finite(ms, 100)), 100, 60_000),
    robotSize: clamp(finite(robotSize, 96), 70, 180),
  };
}

const safeSize = (size: number) => clamp(finite(size, 96), 70, 180);

/** The translation of a computed CSS transform, or null when there is none to read. */
export function readTranslate(transform: string | null | undefined): Offset | null {
  if (!transform || transform === "none") return null;
  const m = /^matrix\(([^)]+)\)$/.exec(transform.trim());
  if (m) {
    const v = m[1].split(",").map(Number);
    return v.length === 6 && Number.isFinite(v[4]) && Number.isFinite(v[5]) ? { x: v[4], y: v[5] } : null;
  }
  const m3 = /^matrix3d\(([^)]+)\)$/.exec(transform.trim());
  if (m3) {
    const v = m3[1].split(",").map(Number);
    return v.length === 16 && Number.isFinite(v[12]) && Number.isFinite(v[13]) ? { x: v[12], y: v[13] } : null;
  }
  return null;
}

/** The cursor inside the robot: what the grab of a catch story counts as caught. */
export function cursorCaught(cursor: Offset | null, robotSize: number): boolean {
  return cursor !== null && Math.abs(cursor.x) <= 0.5 * robotSize && cursor.y >= -0.7 * robotSize && cursor.y <= 0.6 * robotSize;
}

export type StageAdapter = StoryAdapter & {
  state: {
    token: number;
    chase: { caught: boolean; ended: boolean };
    lastFacing: Facing;
    edgeFacing: Facing | null;
    climbPeek: boolean;
    roaming: boolean;
  };
  /** Resets the per-run state before a story starts. */
  begin(story: Story): void;
};

export function createStageAdapter(deps: AdapterDeps): StageAdapter {
  const state: StageAdapter["state"] = {
    token: 0,
    chase: { caught: false, ended: false },
    lastFacing: "front",
    edgeFacing: null,
    climbPeek: false,
    roaming: false,
  };

  const browserBounds = (atEdge: boolean): PetBounds => {
    const { robotSize } = deps.options();
    const preview = deps.preview.get();
    const box = deps.box();
    const view = deps.viewport();
    const lift = -preview.y;
    if (!box) return { left: 0, right: 0, maxLift: 0, lift };
    const c = box.left + box.width / 2;
    const m = robotSize * (atEdge ? 0.62 : 0.98) + 4;
    return { left: c - m, right: view.width - c - m, maxLift: Math.max(0, view.height - robotSize * 1.6), lift };
  };

  return {
    state,
    begin(story) {
      state.climbPeek = story.id === "climb" || story.id === "peekaboo";
      state.edgeFacing = null;
      state.chase = { caught: false, ended: false };
      state.roaming = story.roaming === true;
      state.lastFacing = "front";
    },

    frame(step, story, index) {
      if (!deps.mounted()) return;
      deps.showFrame({ step, story, index });
    },

    async stop(settle) {
      let lifted = false;
      if (!deps.desktop && deps.mounted()) {
        const preview = deps.preview.get();
        const seen = readTranslate(deps.transform());
        const x = seen?.x ?? preview.x;
        const y = seen?.y ?? preview.y;
        lifted = y < -1;
        deps.preview.set({ x, y: settle ? 0 : y, ms: settle ? SETTLE_MS : 0, ease: "soft" });
      }
      // A failed stop keeps the old token: the next move is refused and its story ends.
      state.token = await deps.commands.motionStop(false);
      if (!settle) return;
      if (deps.desktop) {
        const { robotSize } = deps.options();
        const bounds = await deps.commands.bounds(safeSize(robotSize), true);
        if (bounds.lift > 1) {
          const a = motionArgs(0, 0, SETTLE_MS, robotSize);
          await deps.commands.motion(state.token, a.dx, a.lift, a.ms, "fall", a.robotSize, true);
        }
      } else if (lifted) {
        await deps.sleep(SETTLE_MS);
      }
    },

    async prepare(original) {
      const step = copyStep(original);
      const chase = state.chase;
      if (chase.ended) return null;
      if (chase.caught && !step.ifCaught) {
        chase.ended = true;
        return null;
      }
      if (step.ifCaught && !chase.caught) return null;

      const { robotSize, roam, cursor } = deps.options();
      if (step.chase === "leap" || step.chase === "verdict") {
        const at = await cursor().catch(() => null);
        if (step.chase === "verdict") chase.caught = cursorCaught(at, robotSize);
        if (step.chase === "leap" && step.motion) step.motion.dx = at ? clamp(at.x * 0.9, -1.9 * robotSize, 1.9 * robotSize) : 0;
        if (at) step.look = { x: clamp(at.x / 100, -1, 1), y: clamp(at.y / 100, -1, 1) };
      }
      if (!roam) {
        delete step.motion;
        if (walking(step.act)) step.act = "look";
      }
      if (step.motion) {
        const atEdge = step.motion.atEdge === true;
        const bounds = deps.desktop ? await deps.commands.bounds(safeSize(robotSize), atEdge) : browserBounds(atEdge);
        const resolved = resolveMotion(step, bounds, robotSize);
        if (resolved.facing) {
          state.lastFacing = resolved.facing;
          if (atEdge && resolved.facing !== "front") state.edgeFacing = resolved.facing;
        }
        return resolved;
      }
      if (!step.facing) {
        if (state.climbPeek) {
          if (state.edgeFacing) step.facing = state.edgeFacing;
        } else if (state.roaming) step.facing = state.lastFacing;
      }
      return step;
    },

    async move(step) {
      const motion = step.motion!;
      const { robotSize } = deps.options();
      if (deps.desktop) {
        const a = motionArgs(motion.dx, motion.lift ?? 0, step.ms, robotSize);
        const done = await deps.commands.motion(state.token, a.dx, a.lift, a.ms, motion.ease ?? "soft", a.robotSize, motion.atEdge === true);
        if (!done) throw new Error("Movement interrupted");
        return;
      }
      if (!deps.mounted()) return;
      const preview = deps.preview.get();
      deps.preview.set({ x: preview.x + motion.dx, y: -(motion.lift ?? 0), ms: step.ms, ease: motion.ease ?? "soft" });
    },
  };
}

/** Brings a robot that stood at a screen edge fully back into the usable area. */
export async function bringOnScreen(runner: StoryRunner, adapter: StageAdapter, deps: Pick<AdapterDeps, "desktop" | "commands" | "options">): Promise<void> {
  await runner.cancel(true);
  if (!deps.desktop) return;
  const { robotSize } = deps.options();
  const bounds = await deps.commands.bounds(safeSize(robotSize), false).catch(() => null);
  if (!bounds) return;
  const offset = bounds.left < 0 ? -bounds.left : bounds.right < 0 ? bounds.right : 0;
  if (Math.abs(offset) <= 1) return;
  const a = motionArgs(offset, 0, SETTLE_MS, robotSize);
  await deps.commands.motion(adapter.state.token, a.dx, a.lift, a.ms, "soft", a.robotSize, false).catch(() => undefined);
}

export function previewCss(desktop: boolean, preview: Preview): CSSProperties | undefined {
  if (desktop) return undefined;
  const timing = preview.ease === "fall" ? "cubic-bezier(.55,0,1,1)" : preview.ease === "soft" ? "ease-in-out" : "linear";
  return {
    transform: `translate(${preview.x}px, ${preview.y}px)`,
    transition: preview.ms > 0 ? `transform ${preview.ms}ms ${timing}` : "none",
  };
}
