// Effects over the 3D robot (confetti, hearts, tears, notes and the like),
// drawn flat in hundredths of a stage unit. Every effect is a short CSS
// animation, except the letters z of a sleeping robot, which step on a slow
// timer (doze.tsx); `pet-motion-off` stops them all.
import type { ReactNode } from "react";
import type { Prop } from "./draws";
import { DozeLetters, type DozeLetter } from "./doze";

const CONFETTI = ["#a6dccb", "#efb9a3", "#bfaee0", "#f2d58c"];
// The head's centre in overlay units (the stage is 360 × 300, the floor at 284).
const HX = 180;
const HY = 110;
/** The letters z over the sleeping robot, lowest first. */
const ZS: readonly DozeLetter[] = [[HX + 68, HY - 58, 18], [HX + 86, HY - 76, 22], [HX + 106, HY - 96, 26]];

const sparkle = (x: number, y: number, s: number, delay: number, key: string) => (
  <path key={key} className="fx-sparkle" style={{ animationDelay: `${delay}s` }} d={`M${x} ${y - s} Q${x + s * 0.25} ${y - s * 0.25} ${x + s} ${y} Q${x + s * 0.25} ${y + s * 0.25} ${x} ${y + s} Q${x - s * 0.25} ${y + s * 0.25} ${x - s} ${y} Q${x - s * 0.25} ${y - s * 0.25} ${x} ${y - s} Z`} fill="#f2d58c" />
);
const heart = (x: number, y: number, s: number, delay: number, key: string) => (
  <path key={key} className="fx-heart" style={{ animationDelay: `${delay}s` }} transform={`translate(${x} ${y}) scale(${s})`} d="M0 6 C-9 0 -7 -7 -3.5 -7 C-1.5 -7 -0.3 -5.5 0 -4.5 C0.3 -5.5 1.5 -7 3.5 -7 C7 -7 9 0 0 6 Z" fill="#ef9fb0" />
);

export function RobotFx({ activity, prop, sleeping, reducedMotion }: { activity: string; prop: Prop | null; sleeping: boolean; reducedMotion: boolean }) {
  const out: ReactNode[] = [];
  if (activity === "celebrate") {
    for (let i = 0; i < 18; i++) {
      const x = 80 + ((i * 37) % 200);
      out.push(<rect key={`c${i}`} className="fx-confetti" x={x} y={20 + (i % 4) * 8} width={7} height={4} rx={1} fill={CONFETTI[i % 4]} style={{ animationDelay: `${(i % 6) * 0.08}s` }} transform={`rotate(${(i * 47) % 180} ${x} 30)`} />);
    }
  }
  if (["celebrate", "hero", "flex"].includes(activity)) out.push(sparkle(HX - 95, HY - 40, 10, 0, "s1"), sparkle(HX + 100, HY - 20, 8, 0.2, "s2"), sparkle(HX + 70, HY - 70, 6, 0.4, "s3"));
  if (["dance", "sway", "airGuitar"].includes(activity)) {
    out.push(...[0, 1, 2].map((i) => <text key={`n${i}`} className="fx-note" x={HX + 80 + i * 12} y={HY - 20 - i * 14} fontSize={22} fill="#bfaee0" style={{ animationDelay: `${i * 0.5}s` }}>♪</text>));
  }
  if (["love", "waveBoth"].includes(activity)) out.push(heart(HX - 70, HY - 60, 1.4, 0, "h1"), heart(HX + 75, HY - 75, 1.1, 0.35, "h2"), heart(HX + 40, HY - 95, 0.9, 0.7, "h3"));
  if (sleeping || activity === "nap") out.push(<DozeLetters key="z" className="fx-z" at={ZS} reducedMotion={reducedMotion} />);
  if (activity === "dizzy") out.push(<g key="dizzy" className="fx-orbit" style={{ transformOrigin: `${HX}px ${HY - 75}px` }}>{[0, 1, 2].map((i) => <circle key={i} cx={HX + 60 * Math.cos((i * 2 * Math.PI) / 3)} cy={HY - 75 + 12 * Math.sin((i * 2 * Math.PI) / 3)} r={5} fill="#f2d58c" />)}</g>);
  if (activity === "cry") out.push(<path key="t1" className="fx-tear-left" d={`M${HX - 40} ${HY + 10} q-4 8 0 10 q4 -2 0 -10 Z`} fill="#8fd3ff" />, <path key="t2" className="fx-tear-right" d={`M${HX + 40} ${HY + 10} q-4 8 0 10 q4 -2 0 -10 Z`} fill="#8fd3ff" />);
  if (["sob", "wipe", "sulk"].includes(activity)) out.push(<path key="drip" className={activity === "sulk" ? "fx-drip fx-slow" : "fx-drip"} d={`M${HX - 30} ${HY + 25} q-4 8 0 10 q4 -2 0 -10 Z`} fill="#8fd3ff" />);
  if (activity === "miss") out.push(<path key="sweat" className="fx-drip" d={`M${HX + 70} ${HY - 40} q-5 10 0 12 q5 -2 0 -12 Z`} fill="#8fd3ff" />);
  if (activity === "crossArms") out.push(<circle key="puff" className="fx-puff" cx={HX + 75} cy={HY - 65} r={10} fill="#d3c9b7" />);
  if (["splat", "stomp", "sneeze"].includes(activity)) out.push(<ellipse key="dust" className="fx-puff" cx={activity === "sneeze" ? HX : HX + 20} cy={activity === "sneeze" ? HY + 30 : 278} rx={26} ry={8} fill="#d3c9b7" />);
  if (["startle", "hiccup", "splat", "bonk", "crossArms"].includes(activity)) {
    out.push(<g key="lines" className="fx-lines" stroke="#8fa99d" strokeWidth={3} strokeLinecap="round">{[-1, 0, 1].map((i) => <line key={i} x1={HX + i * 30} y1={HY - 80 - Math.abs(i) * -10} x2={HX + i * 40} y2={HY - 100 - Math.abs(i) * -10} />)}</g>);
  }
  if (activity === "popBubble") out.push(<circle key="pop" className="fx-pop" cx={HX + 80} cy={HY - 60} r={16} fill="none" stroke="#9fc7f0" strokeWidth={2} strokeDasharray="4 5" />);
  if (activity === "track" || activity === "swat") {
    out.push(<g key="fly" className={activity === "swat" ? "fx-butterfly fx-away" : "fx-butterfly"}><path d={`M${HX + 90} ${HY - 70} q-12 -12 -14 2 q2 8 14 -2 q12 -12 14 2 q-2 8 -14 -2`} fill="#bfaee0" /></g>);
  }
  if (prop === "mug") out.push(<path key="steam" className="fx-steam" d={`M${HX + 40} ${HY + 30} q-6 -10 0 -20 q6 -10 0 -20`} fill="none" stroke="#d3c9b7" strokeWidth={3} strokeLinecap="round" />);
  if (["peekLeft", "peekRight", "hide"].includes(activity)) out.push(<rect key="curtain" className="fx-curtain" x={activity === "peekRight" ? 250 : 20} y={10} width={90} height={274} rx={10} fill="#b7a6d6" opacity={0.92} />);
  if (out.length === 0) return null;
  return (
    <svg className="robot-fx" viewBox="0 0 360 300" preserveAspectRatio="none" aria-hidden="true">
      {out}
    </svg>
  );
}
