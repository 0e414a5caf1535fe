// The robot on the pet page: 3D when WebGL2 works, else (or once it fails)
// the flat robot for the rest of the page's life.
import { Component, lazy, Suspense, useCallback, useState, type CSSProperties, type ReactNode } from "react";
import { RobotFallback } from "./RobotFallback";
import type { StageProps } from "./stage";
import "./robot.css";

const Robot3D = lazy(() => import("./Robot3D"));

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
  if (flat && !flatForGood) flatForGood = flat;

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
      ) : (
        <Guard onFail={fail}>
          <Suspense fallback={null}>
            <Robot3D stage={props} onFail={fail} />
          </Suspense>
        </Guard>
      )}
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
