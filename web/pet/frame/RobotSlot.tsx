// The one place the robot is drawn. It takes the robot drawing's stage
// properties; until the drawing joins the page it shows the workspace's flat
// picture of Nilo in the stage box.
import { MoodLogo, type Mood } from "../../workspace/controls/MoodLogo";

export type RobotSlotProps = {
  size: number;
  pose: "stand" | "sit";
  activity: string;
  duration?: number;
  facing: "left" | "right" | "front";
  expression: string;
  look?: { x: number; y: number } | null;
  glow: string;
  icon?: "gear" | null;
  prop?: string | null;
  reducedMotion: boolean;
  headphones?: boolean;
  sleeping?: boolean;
  alive: boolean;
  pace?: number;
  travel?: number;
  countdown?: { endsAt: number; seconds: number } | null;
  voice?: { clip: string; startedAt: number; lengthMs: number; mouthAt: (now: number) => number } | null;
  restartKey?: number | string;
};

function mood(expression: string): Mood {
  if (expression === "veryHappy" || expression === "happy") return "cheer";
  if (expression === "focused") return "focus";
  return "happy";
}

export function RobotSlot(props: RobotSlotProps) {
  return (
    <div
      className="robot-slot"
      data-expression={props.expression}
      data-activity={props.activity}
      style={{ width: props.size, height: props.size, transform: props.facing === "left" ? "scaleX(-1)" : undefined }}
    >
      <MoodLogo mood={mood(props.expression)} className="robot-picture" />
    </div>
  );
}
