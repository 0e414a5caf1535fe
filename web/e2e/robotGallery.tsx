// A page for the browser tests only: one robot whose stage properties the
// test sets through window.__robot, and a sheet of flat faces.
import { flushSync } from "react-dom";
import { mountRobot, poseFor, robotProps, type Prop, type StageProps } from "../pet/robot";
import { flatReason } from "../pet/robot/CharacterStage";
import { robotDraws } from "../pet/robot/draws";
import { activities, activityDuration } from "../pet/activities";

const stage = document.getElementById("stage");
if (!stage) throw new Error("no stage");
const params = new URLSearchParams(location.search);
const robot = mountRobot(stage, {
  size: Number(params.get("size") ?? 160),
  activity: params.get("activity") ?? "none",
  expression: "neutral",
  alive: params.get("alive") !== "0",
  reducedMotion: params.get("reduced") === "1",
});

declare global {
  interface Window {
    __robot: { update(patch: Partial<StageProps>): void; mouth(level: number | null): void; flat(): string | null; drawing(): string | null; dispose(): void };
    __props3d: (activity: string, prop: string | null, headphones: boolean) => Record<string, number>;
    __activities: readonly string[];
    __robotProps: readonly string[];
  }
}
window.__robot = {
  // Drawn before the call returns, so that a test can read the drawing at once.
  update: (patch) => flushSync(() => robot.update(patch)),
  mouth: (level) => robot.mouth(level),
  flat: () => flatReason(),
  dispose: () => robot.dispose(),
  drawing: () => document.querySelector(".character-stage")?.getAttribute("data-drawing") ?? null,
};

// What the 3D robot draws of its props, for comparing the flat drawing with it:
// each prop's highest opacity over the activity, by the flat drawing's name for it.
const propOfMesh = (mesh: string): string | null => {
  if (/^(table|laptop)/.test(mesh)) return "desk";
  if (/^book/.test(mesh)) return "book";
  if (/^(mug|coffee)/.test(mesh)) return "mug";
  if (/^wand/.test(mesh)) return "bubbles";
  if (mesh === "paper" || mesh === "pencil") return "drawing";
  if (mesh === "block") return "blocks";
  if (/^ball/.test(mesh)) return "ball";
  if (/^(cooler|jug)/.test(mesh)) return "cooler";
  if (mesh === "bottle" || mesh === "bottleCap" || mesh === "flaskWater" || mesh === "label") return "bottle";
  if (/^(headphone|band)/.test(mesh)) return "headphones";
  return mesh === "plane" || mesh === "cape" ? mesh : null;
};
window.__activities = activities;
window.__robotProps = robotProps;
window.__props3d = (activity, prop, headphones) => {
  const seen: Record<string, number> = {};
  const duration = activityDuration(activity) / 1000;
  const length = duration > 0 ? duration : 3;
  for (const share of [0.25, 0.5, 0.75, 1]) {
    const t = share * length;
    const { draws } = robotDraws({
      pose: poseFor(activity, "stand", "front", t, duration),
      activity,
      t,
      duration,
      prop: (prop ?? null) as Prop | null,
      headphones,
      propMix: 1,
      outgoingProp: null,
      coolerSide: 1,
      travel: 0,
    });
    for (const d of draws) {
      const name = propOfMesh(d.mesh);
      if (name) seen[name] = Math.max(seen[name] ?? 0, d.opacity);
    }
  }
  return seen;
};
