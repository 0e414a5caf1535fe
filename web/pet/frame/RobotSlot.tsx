// The one place the robot is drawn: the page's stage properties go to the
// robot drawing as they are; a name the drawing does not know falls back to
// its neutral face rather than failing the page.
import { CharacterStage, isExpression, type StageProps } from "../robot";

export type RobotSlotProps = Omit<StageProps, "expression" | "prop"> & { expression: string; prop?: string | null };

export function RobotSlot(props: RobotSlotProps) {
  const expression = isExpression(props.expression) ? props.expression : "neutral";
  const prop = (props.prop ?? null) as StageProps["prop"];
  return (
    <div className="robot-slot" data-expression={expression} data-activity={props.activity}>
      <CharacterStage {...props} expression={expression} prop={prop} />
    </div>
  );
}
