// The flat robot: an SVG figure animated by CSS, drawn when 3D is not
// available. Same parts and colours as the 3D robot, in the shapes of our
// own robot pictures (rounded shell, big screen, little belly screen with a heart).
import { useId, useState, type ReactNode } from "react";
import { RobotFace } from "./RobotFace";
import { DozeLetters, type DozeLetter } from "./doze";
import type { Countdown, Expression, Look } from "./faces";
import type { Prop } from "./draws";
import type { Facing, PoseName } from "./pose";

export interface RobotSvgProps {
  size: number;
  activity: string;
  pose: PoseName;
  facing: Facing;
  expression: Expression;
  look?: Look | null;
  icon?: "gear" | null;
  prop?: Prop | null;
  headphones?: boolean;
  sleeping?: boolean;
  countdown?: Countdown | null;
  reducedMotion: boolean;
  lifeSigns: boolean;
  lastInteraction?: number;
}

/** What the flat robot draws of the water-cooler scene, as the 3D one does. */
export function coolerScene(prop: Prop | null | undefined, activity: string): { cooler: boolean; bottle: boolean } {
  const atCooler = prop === "cooler" || prop === "bottle";
  return {
    // Walking back with the bottle leaves the cooler behind.
    cooler: prop === "cooler" || (prop === "bottle" && activity !== "walk"),
    bottle: activity === "drink" || prop === "bottle" || (atCooler && (activity === "pickBottle" || activity === "fill" || activity === "capBottle")),
  };
}

/** The water bottle, centred on the hand at (x, 128) that holds it. */
function Bottle({ x, capped }: { x: number; capped: boolean }) {
  return (
    <g className="svg-bottle">
      <path d={`M${x - 4} 101 h8 q4 3 4 8 v24 q0 4 -4 4 h-8 q-4 0 -4 -4 v-24 q0 -5 4 -8 Z`} fill="#d6eefa" stroke="#8fbdd6" strokeWidth={0.9} opacity={0.95} />
      <rect className="svg-bottle-water" x={x - 7} y={110} width={14} height={25} rx={3} fill="#7cc4ea" />
      <rect x={x - 8} y={114} width={16} height={7} fill="#fdfbf6" stroke="#d3c9b7" strokeWidth={0.6} />
      {capped && <rect className="svg-bottle-cap" x={x - 4.5} y={95.5} width={9} height={6} rx={2} fill="#7fc2b1" />}
    </g>
  );
}

/** The letters z over the sleeping flat robot, lowest first. */
const ZS: readonly DozeLetter[] = [[108, 22, 10], [117, 12, 12.5], [127, 1, 15]];

const sitting = (p: RobotSvgProps) => p.pose === "sit" || p.prop === "desk" || p.prop === "book" || p.activity === "study" || p.activity === "read";

/** Props drawn by the flat robot, behind or in front of the figure. */
export function SvgProps({
  prop,
  activity,
  sleeping,
  headphones,
  coolerSide = 1,
  reducedMotion = false,
  where,
}: {
  prop?: Prop | null;
  activity: string;
  sleeping?: boolean;
  headphones?: boolean;
  /** The side the water cooler stands on: −1 left, 1 right. */
  coolerSide?: number;
  reducedMotion?: boolean;
  where: "behind" | "front";
}): ReactNode {
  const out: ReactNode[] = [];
  if (where === "behind") {
    if (prop === "cape") out.push(<path key="cape" className="svg-cape" d="M44 100 Q64 96 84 100 L96 150 Q64 158 32 150 Z" fill="#d9584f" />);
    if (coolerScene(prop, activity).cooler) {
      out.push(
        <g key="cooler" className="svg-cooler" transform={coolerSide < 0 ? "translate(128 0) scale(-1 1)" : undefined}>
          <rect x={112} y={110} width={26} height={46} rx={4} fill="#f3f4f2" stroke="#d3c9b7" />
          <rect x={116} y={116} width={18} height={12} rx={3} fill="#dfe3e2" />
          <rect x={118} y={124} width={4} height={4} rx={1} fill="#6fb7e8" />
          <rect x={128} y={124} width={4} height={4} rx={1} fill="#e8847a" />
          <path d="M114 110 L116 84 L134 84 L136 110 Z" fill="#bfe2f6" opacity={0.7} />
        </g>,
      );
    }
    if (activity === "peekLeft" || activity === "peekRight" || activity === "hide") out.push(<rect key="curtain" className="svg-curtain" x={activity === "peekRight" ? 96 : -4} y={20} width={36} height={138} rx={6} fill="#b7a6d6" opacity={0.9} />);
    return out;
  }
  if (headphones) {
    out.push(
      <g key="hp" className="svg-headphones">
        <path d="M12 52 C10 -4 118 -4 116 52" fill="none" stroke="url(#robot-mint)" strokeWidth={6} strokeLinecap="round" />
        <rect x={3} y={38} width={14} height={28} rx={6} fill="#2b3644" />
        <rect x={111} y={38} width={14} height={28} rx={6} fill="#2b3644" />
      </g>,
    );
  }
  if (prop === "desk") {
    out.push(
      <g key="desk" className="svg-desk">
        <rect x={14} y={128} width={100} height={7} rx={3} fill="#dcc19a" />
        <rect x={20} y={135} width={5} height={22} fill="#b8946c" />
        <rect x={103} y={135} width={5} height={22} fill="#b8946c" />
        <path d="M40 128 L44 104 L84 104 L88 128 Z" fill="#d9dde0" stroke="#b9bfc4" strokeWidth={1} />
        <circle cx={64} cy={116} r={3} fill="#d0e4da" />
      </g>,
    );
  }
  if (prop === "book" || activity === "read") {
    out.push(
      <g key="book" className="svg-book">
        <path d="M40 118 L64 122 L88 118 L88 136 L64 140 L40 136 Z" fill="#b7a6d6" />
        <path d="M42 117 L64 121 L64 137 L42 133 Z M86 117 L64 121 L64 137 L86 133 Z" fill="#fff8e8" />
      </g>,
    );
  }
  if (prop === "mug" || activity === "study") {
    out.push(
      <g key="mug" className="svg-mug">
        <rect x={96} y={118} width={14} height={14} rx={3} fill="#fdfbf6" stroke="#d3c9b7" />
        <path d="M110 121 q5 3 0 8" fill="none" stroke="#d3c9b7" strokeWidth={2} />
        <path className="svg-steam" d="M101 114 q-3 -5 0 -10 q3 -5 0 -10" fill="none" stroke="#d3c9b7" strokeWidth={1.5} strokeLinecap="round" />
      </g>,
    );
  }
  if (prop === "plane") out.push(<path key="plane" className="svg-plane" d="M94 100 L122 92 L104 108 Z M104 108 L106 100" fill="#fdfbf6" stroke="#d3c9b7" />);
  if (prop === "bubbles") out.push(<g key="bubbles" className="svg-bubbles">{[0, 1, 2].map((i) => <circle key={i} cx={104 + i * 6} cy={70 - i * 16} r={5 + i} fill="none" stroke="#9fc7f0" strokeWidth={1.2} />)}</g>);
  if (prop === "drawing") out.push(<g key="drawing" className="svg-drawing"><rect x={70} y={146} width={34} height={10} fill="#fdfbf6" stroke="#d3c9b7" /><path d="M76 152 q6 -4 12 0 t10 0" fill="none" stroke="#ef9fb0" /><rect x={96} y={118} width={3} height={20} fill="#d9584f" transform="rotate(25 97 128)" /></g>);
  if (prop === "blocks") out.push(<g key="blocks" className="svg-blocks"><rect x={98} y={140} width={14} height={14} rx={2} fill="#ef9fb0" /><rect x={100} y={126} width={14} height={14} rx={2} fill="#9fc7f0" /><rect x={99} y={112} width={14} height={14} rx={2} fill="#d0e4da" /></g>);
  if (prop === "ball") out.push(<g key="ball" className="svg-ball"><circle cx={106} cy={146} r={9} fill="#f28f6b" /><path d="M97 146 h18" stroke="#fdfbf6" strokeWidth={2} /></g>);
  if (activity === "stomp") out.push(<ellipse key="puff" className="svg-puff" cx={76} cy={154} rx={12} ry={4} fill="#d3c9b7" opacity={0.6} />);
  if (activity === "dizzy") out.push(<g key="stars" className="svg-dizzy">{[0, 1, 2].map((i) => <path key={i} d={`M${44 + i * 20} ${-2 + (i % 2) * 4} l2 4 4 1 -4 1 -2 4 -2 -4 -4 -1 4 -1 Z`} fill="#f2d58c" />)}</g>);
  if (sleeping || activity === "nap") out.push(<DozeLetters key="z" className="svg-z" at={ZS} reducedMotion={reducedMotion} />);
  return out;
}

export function RobotSvg(props: RobotSvgProps) {
  const id = useId().replace(/:/g, "");
  const { size, activity, facing, prop } = props;
  const sit = sitting(props);
  const classes = ["robot-svg", `act-${activity}`, sit ? "pose-sit" : "pose-stand", `lean-${facing}`].join(" ");
  const g = (name: string) => `url(#${id}-${name})`;
  // As in 3D, the cooler stands on the side the robot faces while at it, and
  // the bottle stays in that hand until it is put away.
  const [coolerSide, setCoolerSide] = useState(1);
  const facingSide = facing === "left" ? -1 : 1;
  if (prop === "cooler" && coolerSide !== facingSide) setCoolerSide(facingSide);
  const scene = coolerScene(prop, activity);
  const bottleHand = !scene.bottle ? null : activity === "drink" || coolerSide > 0 ? "r" : "l";
  const capped = activity === "drink" || activity === "capBottle" || prop === "bottle";
  const arm = (x: number, side: "l" | "r") => (
    <g className={`svg-arm svg-arm-${side}${bottleHand === side ? " svg-holding" : ""}`} style={{ transformOrigin: `${x}px 99px` }}>
      <path d={`M${x} 99 L${x + (side === "l" ? -5 : 5)} 124`} stroke="#d3c9b7" strokeWidth={13} strokeLinecap="round" />
      <path d={`M${x} 99 L${x + (side === "l" ? -5 : 5)} 124`} stroke={g("body")} strokeWidth={10} strokeLinecap="round" />
      {bottleHand === side && <Bottle x={x + (side === "l" ? -5 : 5)} capped={capped} />}
      <circle cx={x + (side === "l" ? -5 : 5)} cy={128} r={7} fill={g("mint")} />
    </g>
  );
  return (
    <svg className={classes} width={size} height={(size * 160) / 128} viewBox="0 0 128 160" overflow="visible" aria-hidden="true">
      <defs>
        <linearGradient id={`${id}-shell`} x1="0" y1="0" x2="0.3" y2="1">
          <stop offset="0" stopColor="#fffdf8" />
          <stop offset="0.55" stopColor="#efe8dc" />
          <stop offset="1" stopColor="#d9cfbf" />
        </linearGradient>
        <linearGradient id={`${id}-body`} x1="0" y1="0" x2="0.3" y2="1">
          <stop offset="0" stopColor="#fffdf9" />
          <stop offset="0.55" stopColor="#ece5d8" />
          <stop offset="1" stopColor="#d5cab8" />
        </linearGradient>
        <linearGradient id={`${id}-mint`} x1="0" y1="0" x2="0.4" y2="1">
          <stop offset="0" stopColor="#d9f5ec" />
          <stop offset="0.5" stopColor="#a9ddd0" />
          <stop offset="1" stopColor="#7fc2b1" />
        </linearGradient>
        <linearGradient id="robot-mint" x1="0" y1="0" x2="0.4" y2="1">
          <stop offset="0" stopColor="#d9f5ec" />
          <stop offset="1" stopColor="#7fc2b1" />
        </linearGradient>
        <linearGradient id={`${id}-screen`} x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stopColor="#2e3a48" />
          <stop offset="0.5" stopColor="#1e2731" />
          <stop offset="1" stopColor="#141a21" />
        </linearGradient>
        <radialGradient id={`${id}-ground`}>
          <stop offset="0" stopColor="#000" stopOpacity={0.28} />
          <stop offset="1" stopColor="#000" stopOpacity={0} />
        </radialGradient>
      </defs>
      <ellipse className="svg-shadow" cx={64} cy={155} rx={34} ry={5} fill={g("ground")} />
      {(prop === "desk" || activity === "study") && (
        <g className="svg-chair">
          <rect x={30} y={96} width={68} height={40} rx={10} fill="#b8946c" />
          <rect x={36} y={136} width={5} height={20} fill="#b8946c" />
          <rect x={87} y={136} width={5} height={20} fill="#b8946c" />
        </g>
      )}
      <g className="svg-rig" style={{ transformOrigin: "64px 152px" }}>
        <SvgProps prop={prop} activity={activity} coolerSide={coolerSide} where="behind" />
        <g className="svg-leg svg-leg-l" style={{ transformOrigin: "53px 128px" }}>
          <rect x={46} y={124} width={14} height={24} rx={7} fill={g("body")} stroke="#d3c9b7" strokeWidth={1.2} />
          <ellipse cx={52} cy={151} rx={10} ry={5.5} fill={g("mint")} />
        </g>
        <g className="svg-leg svg-leg-r" style={{ transformOrigin: "75px 128px" }}>
          <rect x={68} y={124} width={14} height={24} rx={7} fill={g("body")} stroke="#d3c9b7" strokeWidth={1.2} />
          <ellipse cx={76} cy={151} rx={10} ry={5.5} fill={g("mint")} />
        </g>
        <g className="svg-upper" style={{ transformOrigin: "64px 140px" }}>
          <rect x={54} y={90} width={20} height={10} rx={4} fill="#8fa99d" />
          <rect x={40} y={96} width={48} height={44} rx={19} fill={g("body")} stroke="#d3c9b7" strokeWidth={1.4} />
          <path d="M47 103 Q43 108 43 116" fill="none" stroke="#fff" strokeWidth={2.2} strokeLinecap="round" opacity={0.9} />
          <rect x={54} y={106} width={20} height={15} rx={6} fill={g("screen")} />
          <path d="M64 118 C59 115 58.6 110.6 61.4 110.4 C62.8 110.2 63.6 111.2 64 112 C64.4 111.2 65.2 110.2 66.6 110.4 C69.4 110.6 69 115 64 118 Z" fill="#ef9fb0" />
          <g className="svg-head" style={{ transformOrigin: "64px 94px" }}>
            <rect x={1} y={36} width={12} height={28} rx={6} fill={g("mint")} />
            <rect x={115} y={36} width={12} height={28} rx={6} fill={g("mint")} />
            <rect x={36} y={2} width={8} height={8} rx={4} fill={g("mint")} transform="rotate(-14 40 6)" />
            <rect x={84} y={2} width={8} height={8} rx={4} fill={g("mint")} transform="rotate(14 88 6)" />
            <rect x={9} y={6} width={110} height={88} rx={34} fill={g("shell")} stroke="#d3c9b7" strokeWidth={1.4} />
            <path d="M26 14 Q16 20 15 34" fill="none" stroke="#fff" strokeWidth={2.6} strokeLinecap="round" opacity={0.9} />
            <rect x={17} y={14.5} width={94} height={71} rx={26} fill={g("screen")} />
            <path d="M30 21 Q22 24 22 34" fill="none" stroke="#fff" strokeWidth={2} strokeLinecap="round" opacity={0.14} />
            <RobotFace
              expression={props.sleeping ? "sleeping" : props.expression}
              icon={props.icon}
              look={props.look}
              screen={[22, 19, 84, 62]}
              lifeSigns={props.lifeSigns}
              lastInteraction={props.lastInteraction}
              countdown={props.countdown}
              reducedMotion={props.reducedMotion}
            />
          </g>
          {arm(37, "l")}
          {arm(91, "r")}
        </g>
        <SvgProps prop={prop} activity={activity} sleeping={props.sleeping} headphones={props.headphones} coolerSide={coolerSide} reducedMotion={props.reducedMotion} where="front" />
      </g>
    </svg>
  );
}
