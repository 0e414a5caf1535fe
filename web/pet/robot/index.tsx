/**
 * Nilo, drawn. The pet page renders `<CharacterStage {...stageProps} />`
 * (React), or, from code that is not React, calls `mountRobot(element, props)`:
 *
 *   const robot = mountRobot(element, { size: 96, activity: "wave", expression: "happy", ... });
 *   robot.update({ activity: "none", expression: "neutral" }); // any stage property
 *   robot.mouth(0.6);      // lip-sync level 0..1 while no voice playback is handed over; null ends it
 *   robot.dispose();       // unmounts and frees every GPU resource
 *
 * Stage properties (`StageProps`): size (CSS px), pose ("stand" | "sit"),
 * activity (a name of `activityMs`), duration (ms), facing, expression, look,
 * glow, icon ("gear"), prop, reducedMotion, headphones, sleeping, alive, pace,
 * travel (px), countdown {endsAt, seconds}, voice {clip, startedAt, lengthMs,
 * mouthAt(now)}, restartKey. 3D draws only while something moves; with
 * `alive` false and `reducedMotion` true it draws once and then sleeps.
 * Without WebGL2, or once it fails, the flat robot is drawn for good.
 */
import { createRoot } from "react-dom/client";
import { CharacterStage, flatReason } from "./CharacterStage";
import { stageDefaults, type StageProps } from "./stage";

export { CharacterStage, flatReason };
export { RobotFallback } from "./RobotFallback";
export { RobotSvg, SvgProps } from "./RobotSvg";
export { RobotFace, FaceCountdown } from "./RobotFace";
export { activityFace, countdownFrame, expressions, faceFor, isExpression, type Countdown, type Expression, type Look } from "./faces";
export { poseFor, restPose, springsSettled, stepSprings, type Facing, type PoseName, type RobotPose } from "./pose";
export { lifeSigns } from "./lifeSigns";
export { props as robotProps, type Prop } from "./draws";
export { type StageProps, type VoicePlayback } from "./stage";

export interface MountedRobot {
  update(patch: Partial<StageProps>): void;
  mouth(level: number | null): void;
  dispose(): void;
}

export function mountRobot(element: HTMLElement, initial: Partial<StageProps> & { size: number }): MountedRobot {
  const root = createRoot(element);
  let props: StageProps = { ...stageDefaults, ...initial };
  let level: number | null = null;
  const render = () => {
    const voice = level === null ? props.voice : { clip: "", startedAt: Date.now() - 1, lengthMs: 60_000, mouthAt: () => level ?? 0 };
    root.render(<CharacterStage {...props} voice={voice} />);
  };
  render();
  return {
    update(patch) {
      props = { ...props, ...patch };
      render();
    },
    mouth(next) {
      level = next;
      render();
    },
    dispose() {
      root.unmount();
    },
  };
}
