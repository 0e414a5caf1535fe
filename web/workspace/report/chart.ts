// Geometry of the breaks chart, apart from drawing, so it can be checked by number.
import type { ReportDay } from "../../shared";

export type ChartForm = {
  width: number;
  height: number;
  left: number;
  bottom: number;
  top: number;
  font: number;
  widest: number;
  corner: number;
  gap: number;
  tooltip: number;
};

export const chartForms: Record<"small" | "large", ChartForm> = {
  small: { width: 560, height: 160, left: 24, bottom: 20, top: 6, font: 10, widest: 28, corner: 4, gap: 2, tooltip: 150 },
  large: { width: 1000, height: 400, left: 34, bottom: 30, top: 22, font: 13, widest: 48, corner: 6, gap: 8, tooltip: 190 },
};

export type ChartBar = { index: number; x: number; y: number; width: number; height: number; slotX: number; path: string | null };
export type ChartLabel = { index: number; x: number; anchor: "middle" | "end"; today: boolean; dayOfMonth: boolean };
export type GridLine = { y: number; value: number; dashed: boolean };

/**
 * A bar with rounded top corners: from the bottom left up to the left corner,
 * across the top, down the right side and closed at the bottom right.
 */
export function barPath(x: number, y: number, w: number, h: number, corner: number): string {
  const r = Math.min(corner, w / 2, h);
  const bottom = y + h;
  return [
    `M${x},${bottom}`,
    `L${x},${y + r}`,
    `A${r},${r} 0 0 1 ${x + r},${y}`,
    `L${x + w - r},${y}`,
    `A${r},${r} 0 0 1 ${x + w},${y + r}`,
    `L${x + w},${bottom}`,
    "Z",
  ].join(" ");
}

export function chartGeometry(days: readonly Pick<ReportDay, "breaksDone">[], large: boolean) {
  const f = large ? chartForms.large : chartForms.small;
  const n = days.length;
  const top = Math.max(4, ...days.map((d) => d.breaksDone));
  const step = Math.ceil(top / 4);
  const axisMax = step * 4;
  const plot = f.height - f.bottom - f.top;
  const slot = (f.width - f.left) / Math.max(1, n);
  const barWidth = Math.min(f.widest, Math.max(4, slot - f.gap));

  const grid: GridLine[] = [0, 1, 2, 3, 4].map((i) => ({ y: f.top + plot - (plot * i) / 4, value: step * i, dashed: i !== 0 }));

  const bars: ChartBar[] = days.map((d, a) => {
    const height = (plot * d.breaksDone) / axisMax;
    const x = f.left + slot * a + (slot - barWidth) / 2;
    const y = f.top + plot - height;
    return { index: a, x, y, width: barWidth, height, slotX: f.left + slot * a, path: height > 0 ? barPath(x, y, barWidth, height, f.corner) : null };
  });

  // Dense charts name fewer days, and never crowd a label against "Today".
  const dense = n > 10;
  const every = dense && !large ? 5 : 1;
  const roomAfter = every === 5 ? 3 : dense ? 2 : 1;
  const labels: ChartLabel[] = [];
  days.forEach((_, a) => {
    const bar = bars[a];
    const last = a === n - 1;
    if (last) {
      labels.push({ index: a, x: dense ? bar.x + bar.width : bar.x + bar.width / 2, anchor: dense ? "end" : "middle", today: true, dayOfMonth: false });
    } else if (a % every === 0 && n - 1 - a >= roomAfter) {
      labels.push({ index: a, x: bar.x + bar.width / 2, anchor: "middle", today: false, dayOfMonth: dense });
    }
  });

  return { form: f, step, axisMax, plot, slot, barWidth, grid, bars, labels, labelY: f.height - f.bottom + f.font + 4 };
}

/** Where the tooltip of a hovered slot starts, kept inside the chart. */
export function tooltipLeft(slotCentre: number, large: boolean): number {
  const f = large ? chartForms.large : chartForms.small;
  return Math.min(Math.max(0, slotCentre - 70), f.width - f.tooltip);
}
