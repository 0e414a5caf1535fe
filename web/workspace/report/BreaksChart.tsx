import { useState } from "react";
import { Icon, translate, type ReportDay } from "../../shared";
import { chartGeometry, tooltipLeft } from "./chart";
import { longDayLabel, compactMinutesText, weekdayLabel } from "./reportText";

/** Breaks taken per day as bars, drawn by hand so sizes and labels stay exactly as planned. */
export function BreaksChart({ days, large = false }: { days: readonly ReportDay[]; large?: boolean }) {
  const [hovered, setHovered] = useState<number | null>(null);
  const g = chartGeometry(days, large);
  const f = g.form;
  const label = translate("Breaks taken per day: {0}", [days.map((d) => `${longDayLabel(d.day)} ${d.breaksDone}`).join(", ")]);
  const hoveredDay = hovered === null ? null : days[hovered];
  const noBreaks = days.every((d) => d.breaksShown === 0);

  return (
    <div className={`breaks-chart${large ? " is-large" : ""}`} onMouseLeave={() => setHovered(null)}>
      <svg
        viewBox={`0 0 ${f.width} ${f.height}`}
        role="img"
        aria-label={label}
        className="chart-svg"
        style={{ fontSize: f.font }}
      >
        {g.grid.map((line) => (
          <g key={line.value}>
            <line
              x1={f.left}
              x2={f.width}
              y1={line.y}
              y2={line.y}
              className={line.dashed ? "chart-grid" : "chart-base"}
              strokeDasharray={line.dashed ? "2 3" : undefined}
            />
            <text x={f.left - 8} y={line.y + f.font / 3} textAnchor="end" className="chart-muted">
              {line.value}
            </text>
          </g>
        ))}
        {g.bars.map((bar) => (
          <g key={bar.index}>
            {bar.path ? (
              <path d={bar.path} className={`chart-bar${hovered !== null && hovered !== bar.index ? " is-dimmed" : ""}`} />
            ) : null}
            {large && bar.height > 0 ? (
              <text x={bar.x + bar.width / 2} y={bar.y - 6} textAnchor="middle" className="chart-value">
                {days[bar.index].breaksDone}
              </text>
            ) : null}
            <rect
              x={bar.slotX}
              y={0}
              width={g.slot}
              height={f.height}
              fill="transparent"
              onMouseEnter={() => setHovered(bar.index)}
            />
          </g>
        ))}
        {g.labels.map((l) => (
          <text key={l.index} x={l.x} y={g.labelY} textAnchor={l.anchor} className={`chart-muted${l.today ? " chart-today" : ""}`}>
            {l.today ? translate("Today") : l.dayOfMonth ? Number(days[l.index].day.slice(8)) : weekdayLabel(days[l.index].day)}
          </text>
        ))}
      </svg>
      {hoveredDay && hovered !== null ? (
        <div
          className="chart-tooltip"
          style={{ left: `${(tooltipLeft(g.bars[hovered].slotX + g.slot / 2, large) / f.width) * 100}%`, width: f.tooltip }}
        >
          <strong>{longDayLabel(hoveredDay.day)}</strong>
          <span>
            {translate("Breaks:")} {hoveredDay.breaksDone} {translate("taken of")} {hoveredDay.breaksShown}
          </span>
          <span className="chart-muted-text">
            {translate("Reminders done:")} {hoveredDay.remindersDone} {translate("· Focus:")} {compactMinutesText(hoveredDay.focusMinutes)}
          </span>
        </div>
      ) : null}
      {noBreaks ? (
        <p className="chart-empty">
          <Icon name="info" size={14} />
          {translate("No health breaks yet in this period. They’ll show up here as Nilo reminds you.")}
        </p>
      ) : null}
    </div>
  );
}
