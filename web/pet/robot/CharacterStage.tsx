// The robot on the pet page: 3D when WebGL2 works, else (or once it fails)
// the flat robot for the rest of the page's life.
import { Component, useCallback, useEffect, useLayoutEffect, useState, type CSSProperties, type ReactNode } from "react";
import { RobotFallback } from "./RobotFallback";
import { announceRobotDrawn, type StageProps } from "./stage";
import "./robot.css";

type Robot3DView = (typeof import("./Robot3D"))["default"];

// The 3D robot's chunk (three.js), fetched once. The stage draws it the moment
// it is there: a lazy component under Suspense would be shown only when
// React's throttle of revealed content allows, a good part of a second later.
let robot3d: Promise<Robot3DView> | null = null;
let robot3dHere: Robot3DView | null = null;
function loadRobot3D(): Promise<Robot3DView> {
  robot3d ??= import("./Robot3D").then((m) => (robot3dHere = m.default));
  return robot3d;
}

/** Starts fetching the 3D robot while the page waits for other things, where 3D is to be drawn. */
export function prefetchRobot(): void {
  if (!flatForGood && hasWebGL2()) loadRobot3D().catch(() => undefined);
}

// Once 3D failed, every stage of this page draws flat: no retry.
let flatForGood: string | null = null;

/** Why the page draws the flat robot, or null while it draws in 3D. */
export function flatReason(): string | null {
  return flatForGood;
}

class Guard extends Component<{ onFail: (reason: string) => void; children: ReactNode }, { failed: boolean }> {
  state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  componentDidCatch(error: unknown) {
    this.props.onFail(error instanceof Error ? error.message : String(error));
  }
  render() {
    return this.state.failed ? null : this.props.children;
  }
}

export function CharacterStage(props: StageProps) {
  const [flat, setFlat] = useState<string | null>(() => flatForGood ?? (hasWebGL2() ? null : "WebGL2 unavailable"));
  const fail = useCallback((reason: string) => {
    if (!flatForGood) console.info(`Nilo is drawn flat: ${reason}`);
    flatForGood = reason;
    setFlat(reason);
  }, []);
  // Once flat, every later stage of the page is flat too.
  useEffect(() => {
    if (flat && !flatForGood) flatForGood = flat;
  }, [flat]);
  const [Robot3D, setRobot3D] = useState<Robot3DView | null>(() => robot3dHere);
  useEffect(() => {
    if (flat || Robot3D) return;
    let live = true;
    loadRobot3D().then(
      (view) => live && setRobot3D(() => view),
      (e: unknown) => live && fail(e instanceof Error ? e.message : String(e)),
    );
    return () => {
      live = false;
    };
  }, [flat, Robot3D, fail]);

  // The flat robot is drawn with this commit's frame.
  useLayoutEffect(() => {
    if (flat) announceRobotDrawn();
  }, [flat]);

  const style = {
    width: props.size * 1.3,
    height: props.size * 1.18,
    "--face-glow": props.glow,
  } as CSSProperties;
  const className = `character-stage${props.reducedMotion ? " pet-motion-off" : ""}`;
  return (
    <div className={className} data-activity={props.activity} data-drawing={flat ? "flat" : "3d"} style={style}>
      {flat ? (
        <RobotFallback {...props} />
      ) : Robot3D ? (
        <Guard onFail={fail}>
          <Robot3D stage={props} onFail={fail} />
        </Guard>
      ) : null}
    </div>
  );
}

function hasWebGL2(): boolean {
  try {
    return typeof WebGL2RenderingContext !== "undefined" && typeof document !== "undefined";
  } catch {
    return false;
  }
}
