// A page for the browser tests only: one robot whose stage properties the
// test sets through window.__robot, and a sheet of flat faces.
import { mountRobot, type StageProps } from "../pet/robot";
import { flatReason } from "../pet/robot/CharacterStage";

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
  }
}
window.__robot = {
  update: (patch) => robot.update(patch),
  mouth: (level) => robot.mouth(level),
  flat: () => flatReason(),
  dispose: () => robot.dispose(),
  drawing: () => document.querySelector(".character-stage")?.getAttribute("data-drawing") ?? null,
};
