// The flat robot in a box the size of the 3D stage, standing at its bottom.
import { activityFace } from "./faces";
import { RobotSvg } from "./RobotSvg";
import type { StageProps } from "./stage";

export function RobotFallback(props: StageProps) {
  return (
    <div className={`robot-fallback${props.reducedMotion ? " pet-motion-off" : ""}`} style={{ width: props.size * 1.3, height: props.size * 1.18 }}>
      <RobotSvg
        size={props.size * 0.9}
        activity={props.activity}
        pose={props.pose}
        facing={props.facing}
        expression={props.expression ?? activityFace(props.activity) ?? "neutral"}
        look={props.look}
        icon={props.icon}
        prop={props.prop}
        headphones={props.headphones}
        sleeping={props.sleeping}
        countdown={props.countdown}
        reducedMotion={props.reducedMotion}
        lifeSigns={false}
      />
    </div>
  );
}
