// What the robot shows, from the displayed bubble, the story step, the one-shot
// activity and the pet state. One pure function, so every rule is testable.
import type { PetState } from "../../shared";
import type { Bubble } from "../bubbles/queue";
import { activityFace, isExpression, type Facing, type Look, type PoseName } from "../robot";

export type StoryStep = {
  act?: string;
  face?: string;
  look?: Look;
  pose?: PoseName;
  facing?: Facing;
  prop?: string;
  pace?: number;
  motion?: { dx: number };
  ms?: number;
};

export type RobotInput = {
  bubble: Bubble | null;
  bubbleReady: boolean;
  /** The bubble's own act while it plays. */
  bubbleAct: string | null;
  story: StoryStep | null;
  activity: string;
  facing: Facing;
  pet: PetState;
  asleep: boolean;
  draggedAwake: boolean;
  typing: boolean;
  menuOpen: boolean;
  still: boolean;
  reducedMotion: boolean;
  visible: boolean;
};

export type RobotView = {
  activity: string;
  expression: string;
  look: Look;
  pose: PoseName;
  facing: Facing;
  prop: string | null;
  icon: "gear" | null;
  headphones: boolean;
  sleeping: boolean;
  alive: boolean;
  reducedMotion: boolean;
  pace?: number;
  travel?: number;
  duration?: number;
};

const face = (name: string | undefined): string | undefined => (name === undefined ? undefined : isExpression(name) ? name : "neutral");

export function robotView(input: RobotInput): RobotView {
  const { bubble: B, story: S, pet } = input;
  const focus = pet.focus !== null;
  const activity = B ? (B.hold?.act ?? input.bubbleAct ?? (input.bubbleReady ? "attend" : "none")) : (S?.act ?? input.activity);
  const storyFace = B ? undefined : face(S?.face ?? activityFace(activity));
  let expression: string;
  if (B) {
    expression =
      face(B.hold?.act ? activityFace(B.hold.act) : undefined) ??
      face(input.bubbleAct ? activityFace(input.bubbleAct) : undefined) ??
      (B.face === "concerned" ? "concerned" : "neutral");
  } else if (input.draggedAwake && activity === "dangle") expression = "surprised";
  else if (storyFace) expression = storyFace;
  else if (focus) expression = "focused";
  else if (input.asleep) expression = "sleeping";
  else if (pet.resting || pet.meeting) expression = "content";
  else expression = "neutral";
  if (input.typing && !storyFace) expression = "listening";

  let look: Look = { x: 0, y: 0 };
  if (B) look = activity === "lookFar" ? { x: 0.3, y: -1 } : { x: 0, y: 0 };
  else if (S?.look) look = S.look;
  else if (input.facing === "left") look = { x: -1, y: 0.2 };
  else if (input.facing === "right") look = { x: 1, y: 0.2 };
  else if (activity === "lookFar") look = { x: 0.3, y: -1 };

  const pose = B ? "stand" : S ? (S.pose ?? "stand") : focus || input.asleep || pet.meeting || activity === "study" || activity === "read" ? "sit" : "stand";
  const facing = B ? "front" : (S?.facing ?? input.facing);
  const prop = B ? (B.hold?.prop ?? null) : (S?.prop ?? (focus ? "desk" : null));
  return {
    activity,
    expression,
    look,
    pose,
    facing,
    prop,
    icon: B || storyFace ? null : input.menuOpen ? "gear" : null,
    headphones: !B && pet.meeting && !focus,
    sleeping: !B && input.asleep && activity !== "dangle",
    alive: !input.still,
    reducedMotion: input.reducedMotion || !input.visible,
    pace: B ? undefined : S?.pace,
    travel: B ? undefined : S?.motion?.dx,
    duration: B ? undefined : S?.ms,
  };
}
