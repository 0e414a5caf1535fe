// The five health breaks as the workspace pages show them (the Breaks page
// and the report's labels), in display order.
import type { IconName } from "./icons";
import type { NudgeKind } from "./records";
import type { LineKey } from "./personality";

export type BreakKindRow = {
  kind: NudgeKind;
  label: string;
  icon: IconName;
  /** The recommended interval in minutes. */
  suggested: number;
  lineKey: LineKey;
  description: string;
};

export const breakKinds: readonly BreakKindRow[] = [
  {
    kind: "move",
    label: "Move",
    icon: "move",
    suggested: 30,
    lineKey: "nudge_move",
    description: "Reminds you to stand up and walk for 2 minutes. Good for your back, heart and blood sugar.",
  },
  {
    kind: "eyes",
    label: "Rest your eyes",
    icon: "eye",
    suggested: 30,
    lineKey: "nudge_eyes",
    description: "Reminds you to look about 6 m (20 ft) away for 20 seconds and blink, to ease eye strain.",
  },
  {
    kind: "water",
    label: "Drink water",
    icon: "drop",
    suggested: 60,
    lineKey: "nudge_water_brought",
    description: "Brings you a bottle of water and waits until you answer, so you sip through the day.",
  },
  {
    kind: "stretch",
    label: "Stretch and posture",
    icon: "stretch",
    suggested: 30,
    lineKey: "nudge_stretch",
    description: "Reminds you to roll your shoulders, stretch your neck and wrists, and sit up straight.",
  },
  {
    kind: "break",
    label: "Longer break",
    icon: "clock",
    suggested: 120,
    lineKey: "nudge_break",
    description: "After a long stretch of work without a pause, suggests 5–10 minutes away from the screen.",
  },
];

export const breakLabels = Object.fromEntries(breakKinds.map((k) => [k.kind, k.label])) as Record<NudgeKind, string>;
