// Breaks & timing: each health break's switch, interval, timer and preview, the
// reset to the recommended values and the hours breaks may come in.
import { useCallback, useEffect, useRef, useState } from "react";
import { ActionButton, DurationInput, SecondsInput, SectionBody, SettingRow, SettingsSection, TimeRange, Toggle, WorkspacePage } from "../controls";
import {
  api,
  eventNames,
  Icon,
  minutesText,
  subscribeEvent,
  translate,
  type NudgeKind,
  type NudgeSetting,
  type NudgeStatusItem,
  type Prefs,
  type Profile,
  useLatest,
} from "../../shared";
import { personalityPack } from "../../shared/personality";
import { breakTimerDefaults, durationWords, relativeTimeText } from "../../shared/voice/timers";
import type { StatusMessage } from "../frame/statusLine";
import { breakKinds, type BreakKindRow } from "../../shared/breakKinds";
import "./breaks.css";

const STATUS_POLL_MS = 60_000;
const MAX_INTERVAL = 525_600;
const followedScopes = new Set(["nudges", "quiet", "prefs", "all"]);

/** The chip beside a break's name. */
export function breakStatusText(item: NudgeStatusItem | undefined, enabled: boolean, paused: boolean, now: Date): string {
  if (!enabled) return translate("Off");
  if (paused) return translate("Paused");
  if (!item || item.nextInMinutes === null) return translate("On");
  if (item.nextInMinutes === 0) return translate("Next at a pause");
  return translate("Next {0}", [relativeTimeText(item.nextInMinutes, now)]);
}

type Notify = (message: StatusMessage) => void;
type Fail = (failure: unknown) => void;

export type BreaksPageProps = {
  profile: Profile | null;
  paused: boolean;
  pausedUntil: string | null;
  notify: Notify;
  fail: Fail;
};

export function BreaksPage({ profile, paused, pausedUntil, notify, fail }: BreaksPageProps) {
  const [settings, setSettings] = useState<NudgeSetting[] | null>(null);
  const [status, setStatus] = useState<NudgeStatusItem[]>([]);
  const [prefs, setPrefs] = useState<Prefs | null>(null);
  const failRef = useLatest(fail);
  const alive = useRef(true);

  const fetchStatus = useCallback(() => {
    api.nudgesStatus().then(
      (items) => alive.current && setStatus(items),
      () => undefined,
    );
  }, []);

  const refresh = useCallback(() => {
    api.nudgesGet().then(
      (list) => alive.current && setSettings(list),
      (failure) => alive.current && failRef.current(failure),
    );
    fetchStatus();
    api.prefsGet().then(
      (p) => alive.current && setPrefs(p),
      () => undefined,
    );
  }, [fetchStatus, failRef]);

  useEffect(() => {
    alive.current = true;
    refresh();
    let timer: ReturnType<typeof setInterval> | null = null;
    const start = () => {
      if (timer === null) timer = setInterval(fetchStatus, STATUS_POLL_MS);
    };
    const stop = () => {
      if (timer !== null) clearInterval(timer);
      timer = null;
    };
    // Only the status is polled, and only while someone can see it.
    const onVisibility = () => {
      if (document.visibilityState === "hidden") stop();
      else {
        fetchStatus();
        start();
      }
    };
    if (document.visibilityState !== "hidden") start();
    document.addEventListener("visibilitychange", onVisibility);
    const unsubscribe = subscribeEvent(eventNames.changed, (scope) => {
      if (typeof scope === "string" && followedScopes.has(scope)) refresh();
    });
    return () => {
      alive.current = false;
      stop();
      document.removeEventListener("visibilitychange", onVisibility);
      unsubscribe();
    };
  }, [refresh, fetchStatus]);

  if (!settings) return null;

  const save = (setting: NudgeSetting, patch: Partial<Pick<NudgeSetting, "enabled" | "intervalMinutes">>) => {
    const merged = { ...setting, ...patch };
    setSettings((list) => list?.map((s) => (s.kind === merged.kind ? merged : s)) ?? list);
    // A saved change comes back through the "nudges" event; a failed one is read again.
    api.nudgeSet(merged.kind, merged.enabled, merged.intervalMinutes).catch((failure) => {
      fail(failure);
      refresh();
    });
  };

  const saveTimer = (setting: NudgeSetting, seconds: number) => {
    setSettings((list) => list?.map((s) => (s.kind === setting.kind ? { ...s, timerSeconds: seconds } : s)) ?? list);
    api.nudgeTimerSet(setting.kind, seconds).catch((failure) => {
      fail(failure);
      refresh();
    });
  };

  const reset = () => {
    const before = settings.map((s) => ({ ...s }));
    api.nudgesReset().then(() => {
      notify({
        text: translate("Health breaks set back to the recommended times"),
        undo: () => {
          // All at once; the status line shows the first failure.
          const sends = before.flatMap((s) => [api.nudgeSet(s.kind, s.enabled, s.intervalMinutes), api.nudgeTimerSet(s.kind, s.timerSeconds)]);
          return Promise.all(sends);
        },
      });
    }, fail);
  };

  const resume = () => {
    api.nudgesPause(0).then(() => notify({ text: translate("Health breaks are back on") }), fail);
  };

  const setHours = (key: "activeFrom" | "activeUntil", value: string) => {
    if (!prefs) return;
    const other = key === "activeFrom" ? prefs.activeUntil : prefs.activeFrom;
    if (value === "" || value === other || value === prefs[key]) return;
    api.prefsSet({ [key]: value }).then((p) => alive.current && setPrefs(p), fail);
  };

  const pack = personalityPack(profile?.personality ?? "buddy");
  const now = new Date();

  return (
    <WorkspacePage
      className="breaks-page"
      title={translate("Breaks & timing")}
      description={translate("Turn each break on or off, choose how often it comes, and set the hours Nilo may remind you.")}
    >
      {paused ? (
        <div className="paused-banner" role="status">
          <Icon name="pause" size={18} />
          <span className="paused-text">
            {translate("Health breaks are paused")}
            {pausedUntil ? translate(" until {0}", [pausedUntil]) : ""}
            {translate(". Reminders still come.")}
          </span>
          <ActionButton onClick={resume}>{translate("Resume")}</ActionButton>
        </div>
      ) : null}
      <div className="breaks-heading">
        <div>
          <h2 className="section-title">{translate("Your breaks")}</h2>
          <p className="section-description">
            {translate(
              "Use the switch to turn a break on or off, Every to change how often it comes, and Timer for how long Nilo counts after Start. Preview shows it on Nilo now; nothing is counted.",
            )}
          </p>
        </div>
        <button type="button" className="link-button" onClick={reset}>
          {translate("Reset all to recommended")}
        </button>
      </div>
      <div className="break-cards">
        {breakKinds.map((row) => {
          const setting = settings.find((s) => s.kind === row.kind);
          if (!setting) return null;
          return (
            <BreakCard
              key={row.kind}
              row={row}
              setting={setting}
              status={status.find((i) => i.kind === row.kind)}
              paused={paused}
              now={now}
              sample={pack.lines[row.lineKey]?.[0] ?? ""}
              save={save}
              saveTimer={saveTimer}
              notify={notify}
              fail={fail}
            />
          );
        })}
      </div>
      {prefs ? (
        <SettingsSection title={translate("Break times")}>
          <SettingRow
            label={translate("Breaks come between")}
            description={translate("Outside these hours Nilo stays quiet{0}.", [
              prefs.activeUntil < prefs.activeFrom ? translate(" (runs overnight)") : "",
            ])}
            control={(id) => (
              <TimeRange
                id={id}
                from={prefs.activeFrom}
                until={prefs.activeUntil}
                fromLabel={translate("Breaks start at")}
                untilLabel={translate("Breaks end at")}
                onFrom={(value) => setHours("activeFrom", value)}
                onUntil={(value) => setHours("activeUntil", value)}
              />
            )}
          />
          <SectionBody>
            <p className="card-footer-text">
              {translate(
                "Stepping away for 5 minutes or locking the screen counts as a break, so the timers start again. During calls, presentations and focus time, breaks wait until you’re free.",
              )}
            </p>
          </SectionBody>
        </SettingsSection>
      ) : null}
    </WorkspacePage>
  );
}

type BreakCardProps = {
  row: BreakKindRow;
  setting: NudgeSetting;
  status: NudgeStatusItem | undefined;
  paused: boolean;
  now: Date;
  sample: string;
  save: (setting: NudgeSetting, patch: Partial<Pick<NudgeSetting, "enabled" | "intervalMinutes">>) => void;
  saveTimer: (setting: NudgeSetting, seconds: number) => void;
  notify: Notify;
  fail: Fail;
};

export function BreakCard({ row, setting, status, paused, now, sample, save, saveTimer, notify, fail }: BreakCardProps) {
  const label = translate(row.label);
  const kind: NudgeKind = row.kind;
  const on = setting.enabled;
  const isBreak = kind === "break";
  const timerDefault = breakTimerDefaults[kind];
  const headingId = `break-${kind}-title`;

  const setEvery = (minutes: number) => {
    notify({ text: translate("{0}: {1} {2}", [label, translate(isBreak ? "after" : "every"), minutesText(minutes)]) });
    save(setting, { intervalMinutes: minutes });
  };
  const turnOff = () => {
    notify({ text: translate("{0}: off", [label]) });
    save(setting, { enabled: false });
  };
  const setTimer = (seconds: number) => {
    notify({ text: translate("{0}: timer {1}", [label, durationWords(seconds)]) });
    saveTimer(setting, seconds);
  };

  return (
    <article className={`break-card${on ? " is-on" : ""}`} aria-labelledby={headingId}>
      <div className="break-tile" aria-hidden="true">
        <Icon name={row.icon} size={22} />
      </div>
      <div className="break-body">
        <div className="break-head">
          <h3 id={headingId} className="break-title">
            {label}
          </h3>
          <span className="break-chip">{breakStatusText(status, on, paused, now)}</span>
          <span className="break-switch">
            <Toggle id={`switch-${kind}`} checked={on} label={label} onChange={(enabled) => save(setting, { enabled })} />
          </span>
        </div>
        <p className="break-description">{translate(row.description)}</p>
        {on ? (
          <div className="break-row">
            <label htmlFor={`every-${kind}`} className="break-row-label">
              {translate(isBreak ? "After" : "Every")}
            </label>
            <DurationInput
              id={`every-${kind}`}
              label={translate("{0}: how often", [label])}
              minutes={setting.intervalMinutes}
              min={1}
              max={MAX_INTERVAL}
              units={["minutes", "hours"]}
              onOff={turnOff}
              onChange={setEvery}
            />
            {isBreak ? <span className="break-row-label">{translate("of work without a pause")}</span> : null}
            {setting.intervalMinutes !== row.suggested ? (
              <button type="button" className="link-button" onClick={() => save(setting, { intervalMinutes: row.suggested })}>
                {translate("Use recommended (")}
                {minutesText(row.suggested)})
              </button>
            ) : null}
          </div>
        ) : null}
        {on ? (
          <div className="break-row">
            <label htmlFor={`timer-${kind}`} className="break-row-label">
              {translate("Timer")}
            </label>
            <SecondsInput
              id={`timer-${kind}`}
              label={translate("{0}: timer after Start", [label])}
              seconds={setting.timerSeconds}
              onChange={setTimer}
            />
            {setting.timerSeconds !== timerDefault ? (
              <button type="button" className="link-button" onClick={() => saveTimer(setting, timerDefault)}>
                {translate("Use recommended (")}
                {durationWords(timerDefault)})
              </button>
            ) : null}
          </div>
        ) : null}
        <div className="break-preview">
          <p className="break-sample">
            <strong>{translate("Nilo says:")}</strong> “{sample}”
          </p>
          <button
            type="button"
            className="action-button"
            aria-label={translate("Preview {0} on Nilo", [label])}
            onClick={() => {
              api.nudgePreview(kind).catch(fail);
            }}
          >
            <Icon name="play" size={14} />
            {translate("Preview")}
          </button>
        </div>
      </div>
    </article>
  );
}

export default BreaksPage;
