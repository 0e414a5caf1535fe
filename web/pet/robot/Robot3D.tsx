// The 3D robot: the canvas, its frame loop and the effects overlay. Loaded as
// a chunk of its own, so the flat robot never pays for three.js.
import { useEffect, useEffectEvent, useRef } from "react";
import { useLatest } from "../../shared";
import { RobotEngine } from "./engine";
import { RobotFx } from "./RobotFx";
import { STAGE_H, STAGE_W, FLOOR } from "./renderer";
import { announceRobotDrawn, type StageProps } from "./stage";

const PX_PER_UNIT = 0.53;

export default function Robot3D({ stage, onFail }: { stage: StageProps; onFail: (reason: string) => void }) {
  const hostRef = useRef<HTMLDivElement>(null);
  const engineRef = useRef<RobotEngine | null>(null);
  const failRef = useLatest(onFail);

  // The engine starts from the stage of its first frame; later changes go
  // through setProps.
  const startEngine = useEffectEvent((canvas: HTMLCanvasElement) => new RobotEngine(canvas, stage, (reason) => failRef.current(reason)));

  useEffect(() => {
    const host = hostRef.current;
    if (!host) return;
    // Each engine draws on a canvas of its own, whose context it ends when it goes.
    const canvas = document.createElement("canvas");
    canvas.className = "robot-canvas";
    host.appendChild(canvas);
    let engine: RobotEngine;
    try {
      engine = startEngine(canvas);
    } catch (e) {
      canvas.remove();
      failRef.current(e instanceof Error ? e.message : String(e));
      return;
    }
    engineRef.current = engine;
    // Animation frames run in the order asked for: this one runs after the
    // engine's, so the robot's first frame and the announcement land in the
    // same displayed frame.
    let drawnFrame = requestAnimationFrame(function drawn() {
      if (engine.frames > 0) announceRobotDrawn();
      else drawnFrame = requestAnimationFrame(drawn);
    });
    return () => {
      cancelAnimationFrame(drawnFrame);
      engineRef.current = null;
      engine.dispose();
      canvas.remove();
    };
  }, [failRef]);

  useEffect(() => {
    engineRef.current?.setProps(stage);
  }, [stage]);

  const unit = stage.size * PX_PER_UNIT;
  const box = { width: STAGE_W * unit, height: STAGE_H * unit, bottom: -FLOOR * unit - 2 };
  return (
    <div ref={hostRef} className="robot-3d" style={{ width: box.width, height: box.height, bottom: box.bottom }}>
      <RobotFx key={String(stage.restartKey ?? "")} activity={stage.activity} prop={stage.prop ?? null} sleeping={!!stage.sleeping} reducedMotion={stage.reducedMotion} />
    </div>
  );
}
