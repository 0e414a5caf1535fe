import { translate } from "../../shared";

export function percentDone(done: number, total: number): number {
  return total > 0 ? Math.round((done / total) * 100) : 0;
}

/** How far a set of tasks has come: a thin track, and optionally its words. */
export function ProgressLine({ done, total, showLabel }: { done: number; total: number; showLabel?: boolean }) {
  const name = translate("{0} of {1} tasks done", [done, total]);
  return (
    <div className="progress-line">
      <div
        className="progress-track"
        role="progressbar"
        aria-label={name}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percentDone(done, total)}
      >
        <span className="progress-fill" style={{ width: `${percentDone(done, total)}%` }} />
      </div>
      {showLabel ? <span className="progress-label">{total === 0 ? translate("No tasks yet") : name}</span> : null}
    </div>
  );
}
