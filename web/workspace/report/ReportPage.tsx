import { useCallback, useEffect, useRef, useState } from "react";
import { WorkspacePage } from "../controls";
import { api, Icon, translate, useLiveQuery, type ActivityReport } from "../../shared";
import { IconButton } from "../work/pieces";
import { BreaksChart } from "./BreaksChart";
import { breakLabels } from "../../shared/breakKinds";
import { compactMinutesText, shareText } from "./reportText";
import "../work/work.css";
import "./report.css";

const PERIODS = [7, 30] as const;
const RELOAD_SCOPES = ["activity", "reminders"];

/** The last 7 or 30 days of breaks, reminders and focus; a failed load keeps the last report. */
export function ReportPage() {
  const [period, setPeriod] = useState<number>(7);
  const query = useCallback(() => api.report(period), [period]);
  const [report, , error] = useLiveQuery(query, RELOAD_SCOPES);
  const failed = error !== null;
  const [chartOpen, setChartOpen] = useState(false);

  const periodPicker = (
    <div className="period-picker" role="radiogroup" aria-label={translate("Period")}>
      {PERIODS.map((p) => (
        <button key={p} type="button" role="radio" aria-checked={period === p} onClick={() => setPeriod(p)}>
          {translate("Last")} {p} {translate("days")}
        </button>
      ))}
    </div>
  );

  return (
    <WorkspacePage
      className="report-page"
      title={translate("Activity report")}
      description={translate("How your health breaks, reminders and focus time went. Worked out on this laptop and never sent anywhere.")}
      action={periodPicker}
    >
      {failed ? (
        <p className="report-failed" role="alert">
          {translate("The report couldn’t be loaded. Try again in a moment.")}
        </p>
      ) : null}
      {report ? <ReportBody report={report} period={period} chartOpen={chartOpen} setChartOpen={setChartOpen} /> : null}
    </WorkspacePage>
  );
}

function ReportBody({
  report,
  period,
  chartOpen,
  setChartOpen,
}: {
  report: ActivityReport;
  period: number;
  chartOpen: boolean;
  setChartOpen: (open: boolean) => void;
}) {
  const taken = report.breaks.reduce((s, b) => s + b.done, 0);
  const shown = report.breaks.reduce((s, b) => s + b.shown, 0);
  const tiles = [
    {
      label: "Breaks taken",
      value: String(taken),
      sub: shown === 0 ? translate("None yet") : translate("{0} of {1}", [shareText(taken, shown), shown]),
    },
    {
      label: "Streak",
      value: translate(report.streak === 1 ? "{0} day" : "{0} days", [report.streak]),
      sub: translate("in a row with a break"),
    },
    { label: "Reminders done", value: String(report.reminders.done), sub: translate("{0} still to come", [report.reminders.upcoming]) },
    {
      label: "Focus time",
      value: compactMinutesText(report.focus.minutes),
      sub: translate(report.focus.sessions === 1 ? "{0} session" : "{0} sessions", [report.focus.sessions]),
    },
  ];
  return (
    <div className="report-columns">
      <div className="report-main">
        <div className="report-tiles">
          {tiles.map((t) => (
            <div key={t.label} className="report-tile">
              <span className="tile-label">{translate(t.label)}</span>
              <strong className="tile-value">{t.value}</strong>
              <span className="tile-sub">{t.sub}</span>
            </div>
          ))}
        </div>
        <section className="work-card">
          <div className="report-card-head">
            <div>
              <h2 className="report-card-title">{translate("Breaks taken each day")}</h2>
              <p className="report-card-text">{translate("Hover a day to see how many breaks came and how many you took.")}</p>
            </div>
            <IconButton icon="expand" label={translate("Show the chart bigger")} haspopup="dialog" onClick={() => setChartOpen(true)} />
          </div>
          <BreaksChart days={report.days} />
        </section>
      </div>
      <div className="report-side">
        <section className="work-card">
          <h2 className="report-card-title">{translate("Health breaks")}</h2>
          <p className="report-card-text">{translate("What happened each time Nilo reminded you.")}</p>
          <table className="kind-table">
            <thead>
              <tr>
                {["Break", "Reminded", "Taken", "Later", "Skipped", "Missed", "Share taken"].map((h) => (
                  <th key={h} scope="col">
                    {translate(h)}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {report.breaks.map((b) => (
                <tr key={b.kind}>
                  <th scope="row">{translate(breakLabels[b.kind])}</th>
                  <td>{b.shown}</td>
                  <td>{b.done}</td>
                  <td>{b.later}</td>
                  <td>{b.skipped}</td>
                  <td>{b.missed}</td>
                  <td>
                    <span className="share">
                      <span className="share-bar">
                        <span style={{ width: `${b.shown === 0 ? 0 : (b.done / b.shown) * 100}%` }} />
                      </span>
                      {shareText(b.done, b.shown)}
                    </span>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <p className="report-note">{translate("Missed: closed, or no answer before it went away.")}</p>
          <p className="report-note">{translate("Complete a missed break from Nilo’s badge to count it as taken on the day it was shown.")}</p>
        </section>
        <div className="report-small-cards">
          <SmallCard
            title="Reminders"
            rows={[
              ["Shown", report.reminders.shown],
              ["Done", report.reminders.done],
              ["Snoozed", report.reminders.snoozed],
              ["Later", report.reminders.skipped],
              ["Still to come", report.reminders.upcoming],
            ]}
          />
          <SmallCard
            title="Focus"
            rows={[
              ["Sessions", report.focus.sessions],
              ["Finished", report.focus.finished],
              ["Total time", compactMinutesText(report.focus.minutes)],
              ["Days with Nilo", report.daysTogether],
            ]}
          />
        </div>
      </div>
      {chartOpen ? <ChartDialog report={report} period={period} onClose={() => setChartOpen(false)} /> : null}
    </div>
  );
}

function SmallCard({ title, rows }: { title: string; rows: [string, number | string][] }) {
  return (
    <section className="work-card small-card">
      <h3 className="report-card-title">{translate(title)}</h3>
      <dl>
        {rows.map(([label, value]) => (
          <div key={label}>
            <dt>{translate(label)}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
    </section>
  );
}

function ChartDialog({ report, period, onClose }: { report: ActivityReport; period: number; onClose: () => void }) {
  const dialog = useRef<HTMLDialogElement>(null);
  const close = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const d = dialog.current;
    if (d && !d.open) d.showModal?.();
    close.current?.focus();
    return () => d?.close?.();
  }, []);
  const taken = report.days.reduce((s, d) => s + d.breaksDone, 0);
  const shown = report.days.reduce((s, d) => s + d.breaksShown, 0);
  return (
    <dialog
      ref={dialog}
      className="chart-dialog"
      aria-labelledby="chart-dialog-title"
      onCancel={(e) => {
        e.preventDefault();
        onClose();
      }}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.stopPropagation();
          e.preventDefault();
          onClose();
        }
      }}
      onClick={(e) => {
        if (e.target === dialog.current) onClose();
      }}
    >
      <div className="chart-dialog-card">
        <div className="report-card-head">
          <div>
            <h2 id="chart-dialog-title" className="report-card-title">
              {translate("Breaks taken each day")}
            </h2>
            <p className="report-card-text">
              {translate("Last")} {period} {translate("days")} · {translate("Breaks:")} {taken} {translate("taken of")} {shown}
            </p>
          </div>
          <button ref={close} type="button" className="icon-button" title={translate("Close")} aria-label={translate("Close")} onClick={onClose}>
            <Icon name="close" size={16} />
          </button>
        </div>
        <BreaksChart days={report.days} large />
      </div>
    </dialog>
  );
}
