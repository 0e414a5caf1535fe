// The face on the flat robot's screen: an expression, the gear icon or the
// countdown, drawn from the same shape lists as the 3D face texture.
import { useEffect, useId, useState } from "react";
import { countdownFrame, countdownLabel, faceFor, gearIcon, ringPath, type Countdown, type Expression, type FaceShape, type Look } from "./faces";

export interface RobotFaceProps {
  expression: Expression;
  icon?: "gear" | null;
  look?: Look | null;
  /** The screen rectangle in the parent SVG: x, y, width, height. */
  screen: [number, number, number, number];
  /** Blink now and then (the flat fallback passes false). */
  lifeSigns: boolean;
  /** Epoch ms of the user's last interaction; blinking stops a minute after it. */
  lastInteraction?: number;
  countdown?: Countdown | null;
  reducedMotion: boolean;
}

const blinking = new Set<Expression>(["neutral", "listening", "focused", "curious", "thinking", "concerned"]);

export function Shapes({ shapes, filter }: { shapes: FaceShape[]; filter?: string }) {
  return (
    <>
      {shapes.map((s, i) => {
        const fill = s.fill === "glow" ? "var(--face-glow)" : (s.fill ?? "none");
        const stroke = s.stroke === "glow" ? "var(--face-glow)" : (s.stroke ?? "none");
        const common = {
          fill,
          stroke,
          strokeWidth: s.width,
          opacity: s.opacity,
          fillRule: s.evenOdd ? ("evenodd" as const) : undefined,
          filter: s.noGlow ? undefined : filter,
        };
        return s.kind === "path" ? <path key={i} d={s.d} {...common} /> : <ellipse key={i} className="face-ellipse" cx={s.cx} cy={s.cy} rx={s.rx} ry={s.ry} {...common} />;
      })}
    </>
  );
}

function useCountdownFrame(countdown: Countdown | null | undefined, reducedMotion: boolean) {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!countdown) return;
    let raf = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const schedule = () => {
      const frame = countdownFrame(countdown, Date.now(), reducedMotion);
      if (frame.moving) raf = requestAnimationFrame(() => (setNow(Date.now()), schedule()));
      else if (Number.isFinite(frame.nextInMs)) timer = setTimeout(() => (setNow(Date.now()), schedule()), frame.nextInMs);
    };
    schedule();
    return () => {
      cancelAnimationFrame(raf);
      if (timer) clearTimeout(timer);
    };
  }, [countdown, reducedMotion]);
  return countdown ? countdownFrame(countdown, now, reducedMotion) : null;
}

function useBlink(enabled: boolean, lastInteraction: number | undefined) {
  const [closed, setClosed] = useState(false);
  useEffect(() => {
    if (!enabled) return;
    let timer: ReturnType<typeof setTimeout>;
    const next = () => {
      const wait = 3000 + Math.random() * 4000;
      if (lastInteraction !== undefined && Date.now() + wait - lastInteraction > 60000) return;
      timer = setTimeout(() => {
        if (!document.hidden) {
          setClosed(true);
          timer = setTimeout(() => (setClosed(false), next()), 140);
        } else next();
      }, wait);
    };
    next();
    return () => clearTimeout(timer);
  }, [enabled, lastInteraction]);
  return enabled && closed;
}

export function FaceCountdown({ left, ring, pop, filter }: { left: number; ring: number; pop: number; filter: string }) {
  const { text, size } = countdownLabel(left);
  return (
    <g className="face-countdown">
      <circle cx={40} cy={28} r={22} fill="none" stroke="var(--face-glow)" strokeWidth={3.6} opacity={0.22} />
      <path d={ringPath(ring)} fill="none" stroke="var(--face-glow)" strokeWidth={3.6} strokeLinecap="round" filter={filter} />
      <text x={40} y={28} dy="0.36em" textAnchor="middle" fontWeight={800} fontSize={size} fill="var(--face-glow)" filter={filter} transform={`translate(40 28) scale(${1 + 0.3 * pop}) translate(-40 -28)`}>
        {text}
      </text>
    </g>
  );
}

export function RobotFace({ expression, icon, look, screen, lifeSigns, lastInteraction, countdown, reducedMotion }: RobotFaceProps) {
  const id = useId().replace(/:/g, "");
  const blink = useBlink(lifeSigns && !icon && !countdown && blinking.has(expression), lastInteraction);
  const frame = useCountdownFrame(countdown, reducedMotion);
  const [x, y, w, h] = screen;
  const filter = `url(#${id}-glow)`;
  const shapes = icon === "gear" ? gearIcon() : faceFor(blink ? "blink" : expression, look ?? { x: 0, y: 0 });
  return (
    <svg className="robot-face" x={x} y={y} width={w} height={h} viewBox="0 0 80 56" overflow="visible" data-expression={frame ? "countdown" : (icon ?? expression)}>
      <defs>
        {/* In face units, so that straight lines (a flat mouth, closed eyes) keep their glow. */}
        <filter id={`${id}-glow`} filterUnits="userSpaceOnUse" x={-10} y={-10} width={100} height={76}>
          <feGaussianBlur stdDeviation={1.6} result="b" />
          <feMerge>
            <feMergeNode in="b" />
            <feMergeNode in="SourceGraphic" />
          </feMerge>
        </filter>
      </defs>
      {frame ? <FaceCountdown left={frame.left} ring={frame.ring} pop={frame.pop} filter={filter} /> : <Shapes shapes={shapes} filter={filter} />}
    </svg>
  );
}
