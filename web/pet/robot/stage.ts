// What the pet page hands the robot drawing (both the 3D and the flat one).
import type { Countdown, Expression, Look } from "./faces";
import type { Facing, PoseName } from "./pose";
import type { Prop } from "./draws";

/** A voice clip that is playing, for lip-sync. */
export interface VoicePlayback {
  clip: string;
  /** Epoch ms (Date.now()) when the clip started. */
  startedAt: number;
  lengthMs: number;
  /** The mouth opening 0..1 at epoch ms `now`. */
  mouthAt: (now: number) => number;
}

export interface StageProps {
  /** Robot size in CSS px (the `robotSize` setting, 96 by default). */
  size: number;
  pose: PoseName;
  activity: string;
  /** Activity length in ms; absent = the activity's default length. */
  duration?: number;
  facing: Facing;
  expression: Expression;
  /** Where the eyes look, −1..1 each way (y down); null = straight ahead. */
  look?: Look | null;
  /** The face glow colour of the screen theme. */
  glow: string;
  icon?: "gear" | null;
  prop?: Prop | null;
  reducedMotion: boolean;
  headphones?: boolean;
  sleeping?: boolean;
  /** False while the robot must stay still (meeting, quiet mode, asleep, hidden): no life signs. */
  alive: boolean;
  /** Speed factor of walking activities. */
  pace?: number;
  /** Distance walked in the current story step, in CSS px. */
  travel?: number;
  countdown?: Countdown | null;
  voice?: VoicePlayback | null;
  /** Changing it restarts the current activity's animation. */
  restartKey?: number | string;
}

export const stageDefaults = {
  pose: "stand",
  activity: "none",
  facing: "front",
  expression: "neutral",
  glow: "#b0c2c3",
  reducedMotion: false,
  alive: true,
} as const;

/**
 * Sent on the document when a stage first shows the robot drawn (the 3D
 * robot's first frame, or the flat robot), in the frame that shows it: a
 * page that showed a picture of Nilo meanwhile takes it away then.
 */
export const ROBOT_DRAWN_EVENT = "nilo-robot-drawn";

export function announceRobotDrawn(): void {
  document.dispatchEvent(new Event(ROBOT_DRAWN_EVENT));
}
