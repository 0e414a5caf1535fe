// Paints the face screen of the 3D robot onto a 2D canvas: the same shapes
// as the flat robot's face, plus the lip-sync mouth and the blink.
import { countdownLabel, faceFor, FACE_H, FACE_W, gearIcon, ringPath, type Expression, type FaceShape, type Look } from "./faces";

export interface PaintedFace {
  expression: Expression;
  icon: "gear" | null;
  look: Look;
  glow: string;
  blink: number;
  mouth: number;
  countdown: { left: number; ring: number; pop: number } | null;
}

const FONT = '"Manrope Variable", system-ui, sans-serif';

function paint(c: CanvasRenderingContext2D, shapes: FaceShape[], glow: string, blur: number) {
  for (const s of shapes) {
    const colour = (p: string | undefined) => (p === "glow" ? glow : p);
    c.save();
    c.globalAlpha = s.opacity ?? 1;
    c.shadowColor = s.noGlow ? "transparent" : glow;
    c.shadowBlur = s.noGlow ? 0 : blur;
    const path = s.kind === "path" ? new Path2D(s.d) : new Path2D();
    if (s.kind === "ellipse") path.ellipse(s.cx, s.cy, s.rx, s.ry, 0, 0, Math.PI * 2);
    if (s.fill) {
      c.fillStyle = colour(s.fill) ?? glow;
      c.fill(path, s.evenOdd ? "evenodd" : "nonzero");
    }
    if (s.stroke) {
      c.strokeStyle = colour(s.stroke) ?? glow;
      c.lineWidth = s.width ?? 1.8;
      c.stroke(path);
    }
    c.restore();
  }
}

export function paintFace(c: CanvasRenderingContext2D, f: PaintedFace): void {
  const { width, height } = c.canvas;
  c.setTransform(1, 0, 0, 1, 0, 0);
  c.clearRect(0, 0, width, height);
  const sx = (width * 0.94) / FACE_W;
  const sy = (height * 0.83) / FACE_H;
  // The shadow blur is in canvas pixels; scale it like the face units.
  const unit = (sx + sy) / 2;
  c.setTransform(sx, 0, 0, sy, width * 0.03, height * 0.085);
  c.lineCap = "round";
  c.lineJoin = "round";
  if (f.countdown) {
    const { left, ring, pop } = f.countdown;
    c.save();
    c.strokeStyle = f.glow;
    c.lineWidth = 3.6;
    c.globalAlpha = 0.22;
    c.beginPath();
    c.arc(40, 28, 22, 0, Math.PI * 2);
    c.stroke();
    c.restore();
    paint(c, [{ kind: "path", d: ringPath(ring), stroke: "glow", width: 3.6 }], f.glow, 2.4 * unit);
    const { text, size } = countdownLabel(left);
    c.save();
    c.translate(40, 28);
    c.scale(1 + 0.3 * pop, 1 + 0.3 * pop);
    c.font = `800 ${size}px ${FONT}`;
    c.textAlign = "center";
    c.textBaseline = "middle";
    c.fillStyle = f.glow;
    c.shadowColor = f.glow;
    c.shadowBlur = (2.4 + 4 * pop) * unit;
    c.fillText(text, 0, 1);
    c.restore();
  } else {
    paint(c, f.icon === "gear" ? gearIcon() : faceFor(f.expression, f.look), f.glow, 2.4 * unit);
  }
  if (!f.icon && !f.countdown) {
    if (f.mouth > 0.05) {
      c.clearRect(33, 31.5, 14, 9.8);
      c.save();
      c.strokeStyle = f.glow;
      c.lineWidth = 1.8;
      c.shadowColor = f.glow;
      c.shadowBlur = 2.4 * unit;
      c.beginPath();
      c.ellipse(40, 35.7, 2.4, 0.8 + 2.6 * f.mouth, 0, 0, Math.PI * 2);
      c.stroke();
      c.restore();
    }
    if (f.blink > 0) {
      for (const x of [22, 58]) {
        c.clearRect(x - 13, 25 - 13.5, 26, 15 * f.blink);
        c.clearRect(x - 13, 25 + 13.5 - 13 * f.blink, 26, 13 * f.blink);
      }
      if (f.blink > 0.88) paint(c, [{ kind: "path", d: "M15 25 L29 25 M51 25 L65 25", stroke: "glow", width: 1.5 }], f.glow, 2.4 * unit);
    }
  }
  // A small heart mark at the bottom of the screen.
  c.save();
  c.fillStyle = "#a3cbbd";
  c.shadowColor = "#a3cbbd";
  c.shadowBlur = 14;
  c.fill(new Path2D("M40 53.2 C37.2 51.4 37 49.6 38.4 49.2 C39.2 49 39.8 49.6 40 50.1 C40.2 49.6 40.8 49 41.6 49.2 C43 49.6 42.8 51.4 40 53.2 Z"));
  c.restore();
}
