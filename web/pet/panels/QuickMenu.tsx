// The menu a click on Nilo opens: the status line, the day tile, the work tiles,
// the short list of actions and two sub-pages (pausing breaks, focus lengths).
// It closes itself after a quiet while, but never under the pointer.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import {
  api,
  Icon,
  isEvening,
  translate,
  type DailySnapshot,
  type IconName,
  type NudgeStatusItem,
  type PetState,
  type QuietState,
  type WorkHoursPrefs,
} from "../../shared";
import { minutesUntilMidnight } from "../../shared/voice";
import { dayTile, statusHeader } from "./logic";

export const MENU_IDLE_MS = 10_000;

export type MenuKeys = Partial<Record<"add" | "today" | "tasks" | "projects" | "notes" | "sticky" | "general", string>>;

export type QuickMenuProps = {
  pet: PetState;
  hours: Partial<WorkHoursPrefs> | null;
  left: number;
  keys: MenuKeys;
  onClose: () => void;
  /** Escape on the main page: the menu closes and the focus goes back to what opened it. */
  onEscape?: () => void;
  onAdd: () => void;
  onToday: () => void;
  onWork: (page: string) => void;
  onSticky: () => void;
  onSettings: () => void;
  onPause: (minutes: number) => void;
  onQuiet: (on: boolean) => void;
  onFocus: (minutes: number) => void;
  onFocusStop: () => void;
};

type Page = "main" | "pause" | "focus";

function KeyHint({ keys }: { keys?: string }) {
  return keys ? <kbd className="menu-key">{keys}</kbd> : null;
}

function Row({ icon, label, hint, keys, onClick }: { icon: IconName; label: string; hint?: string; keys?: string; onClick: () => void }) {
  return (
    <button type="button" className="menu-row" data-sound="tap" onClick={onClick}>
      <Icon name={icon} size={16} />
      <span className="menu-row-text">
        <span className="menu-row-label">{label}</span>
        {hint && <span className="menu-row-hint">{hint}</span>}
      </span>
      <KeyHint keys={keys} />
    </button>
  );
}

export function QuickMenu(props: QuickMenuProps) {
  const { pet, hours, left, keys, onClose } = props;
  const [page, setPage] = useState<Page>("main");
  const [status, setStatus] = useState<NudgeStatusItem[]>([]);
  const [quiet, setQuiet] = useState<QuietState | null>(null);
  const [snapshot, setSnapshot] = useState<DailySnapshot | null>(null);
  const [hovered, setHovered] = useState(false);
  const [keyCount, setKeyCount] = useState(0);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    api.nudgesStatus().then((s) => live && setStatus(s), () => live && setStatus([]));
    api.quietGet().then((q) => live && setQuiet(q), () => undefined);
    api.dailySnapshot(0, 0).then((s) => live && setSnapshot(s), () => undefined);
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (hovered) return;
    const timer = setTimeout(() => onClose(), MENU_IDLE_MS);
    return () => clearTimeout(timer);
  }, [hovered, keyCount, page, onClose]);

  // A sub-page replaces the page in the same box: it starts at its top, not at
  // the scroll the page before it had, before it is painted.
  useLayoutEffect(() => {
    if (box.current) box.current.scrollTop = 0;
    box.current?.querySelector<HTMLButtonElement>(".menu-first")?.focus({ preventScroll: true });
  }, [page]);

  // The menu is read as it opens; what it says of the time holds while it is open.
  const [now] = useState(() => Date.now());
  const pausedUntil = quiet ? quiet.pausedUntilMs : pet.nudgesPausedUntilMs;
  const paused = pausedUntil !== null && pausedUntil > now;
  const dnd = quiet ? quiet.dnd : pet.dnd;
  const focusOn = pet.focus !== null;
  const tile = dayTile(snapshot, isEvening(new Date(now), hours));
  const header = statusHeader(status, quiet, pet, now);

  /** Runs an item's action, then the menu closes. */
  const item = (action: () => void) => () => {
    onClose();
    action();
  };

  const onKeyDown = (e: KeyboardEvent) => {
    setKeyCount((n) => n + 1);
    if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      if (page === "main") (props.onEscape ?? onClose)();
      else setPage("main");
      return;
    }
    const step = e.key === "ArrowRight" || e.key === "ArrowDown" ? 1 : e.key === "ArrowLeft" || e.key === "ArrowUp" ? -1 : 0;
    if (step === 0 || !box.current) return;
    e.preventDefault();
    const buttons = [...box.current.querySelectorAll<HTMLButtonElement>("button:not(:disabled)")];
    if (buttons.length === 0) return;
    const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
    const next = at < 0 ? (step > 0 ? 0 : buttons.length - 1) : (at + step + buttons.length) % buttons.length;
    buttons[next].focus();
  };

  const back = (title: string) => (
    <div className="menu-header">
      <button type="button" className="menu-back" aria-label={translate("Back")} data-sound="tap" onClick={() => setPage("main")}>
        <Icon name="back" size={16} />
      </button>
      <span className="menu-title">{title}</span>
    </div>
  );

  let body: ReactNode;
  if (page === "pause") {
    const wait = focusOn
      ? translate("Scheduled reminders wait while your focus session is running.")
      : dnd
        ? translate("Scheduled reminders wait while Quiet mode is on.")
        : translate("Your scheduled reminders still arrive on time.");
    body = (
      <>
        {back(translate("Pause break reminders"))}
        <p className="menu-about">
          {translate("Pause water, stretch and other break suggestions, plus Nilo’s chat. No work timer starts.")} {wait}
        </p>
        <div className="menu-list">
          <button type="button" className="menu-row menu-first" data-sound="tap" onClick={item(() => props.onPause(60))}>
            <Icon name="pause" size={16} />
            <span className="menu-row-label">{translate("For 1 hour")}</span>
          </button>
          <Row icon="moon" label={translate("For the rest of today")} onClick={item(() => props.onPause(minutesUntilMidnight(new Date())))} />
          <Row icon="clock" label={translate("Change break times")} onClick={item(() => props.onWork("breaks"))} />
        </div>
        <section className="menu-quiet" aria-label={translate("Quiet mode")}>
          <p className="menu-quiet-title">{translate("Need all reminders to wait?")}</p>
          <p className="menu-about">{translate("Quiet mode holds scheduled reminders too, until you turn it off.")}</p>
          <button type="button" className="menu-row" data-sound="tap" onClick={item(() => props.onQuiet(!dnd))}>
            <Icon name="moon" size={16} />
            <span className="menu-row-label">{dnd ? translate("Turn quiet mode off") : translate("Turn quiet mode on")}</span>
          </button>
        </section>
      </>
    );
  } else if (page === "focus") {
    body = (
      <>
        {back(translate("Start focus session"))}
        <p className="menu-about">
          {translate("Choose a work timer. Nilo stays quiet, and reminder popups wait until it ends. Your focus time is recorded.")}
        </p>
        <div className="menu-list">
          {[25, 50, 90].map((minutes, i) => (
            <button
              key={minutes}
              type="button"
              className={i === 0 ? "menu-row menu-first" : "menu-row"}
              data-sound="tap"
              onClick={item(() => props.onFocus(minutes))}
            >
              <Icon name="target" size={16} />
              <span className="menu-row-label">{translate("{0} minutes", [minutes])}</span>
            </button>
          ))}
        </div>
      </>
    );
  } else {
    const progress = snapshot && snapshot.todayTotal > 0 ? Math.round((snapshot.done / snapshot.todayTotal) * 100) : null;
    const tiles: Array<{ label: string; icon: IconName; run: () => void; badge?: number }> = [
      { label: translate("All tasks"), icon: "checklist", run: () => props.onWork("tasks") },
      { label: translate("Projects"), icon: "folder", run: () => props.onWork("projects") },
      { label: translate("Notes"), icon: "note", run: () => props.onWork("notes") },
      { label: translate("Reminders"), icon: "bell", run: props.onToday, badge: left },
    ];
    body = (
      <>
        <div className="menu-header">
          {header ? (
            <span className="menu-status">
              <Icon name={header.icon} size={14} />
              <span>{header.text}</span>
            </span>
          ) : (
            <span className="menu-title">Nilo</span>
          )}
        </div>
        <button type="button" className="menu-day menu-first" data-sound="tap" data-page={tile.page} onClick={item(() => props.onWork(tile.page))}>
          <Icon name={tile.icon} size={20} />
          <span className="menu-day-text">
            <span className="menu-day-title">{tile.title}</span>
            <span className="menu-day-line">{tile.line}</span>
          </span>
          {tile.page === "today" && <KeyHint keys={keys.today} />}
          <Icon name="chevron" size={14} />
        </button>
        {snapshot && progress !== null && (
          <div className="menu-progress">
            <div
              className="menu-progress-bar"
              role="progressbar"
              aria-label={translate("{0} of {1} tasks done today", [snapshot.done, snapshot.todayTotal])}
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={progress}
            >
              <span style={{ width: `${progress}%` }} />
            </div>
            <span className="menu-progress-text">
              {snapshot.done}/{snapshot.todayTotal} {translate("done")}
            </span>
          </div>
        )}
        <div className="menu-tiles" role="group" aria-label={translate("Your work")}>
          {tiles.map((t) => (
            <button
              key={t.label}
              type="button"
              className="menu-tile"
              data-sound="tap"
              aria-label={t.badge ? translate("{0}, {1} left", [t.label, t.badge]) : t.label}
              onClick={item(t.run)}
            >
              <Icon name={t.icon} size={18} />
              <span>{t.label}</span>
              {t.badge ? <span className="menu-badge">{t.badge}</span> : null}
            </button>
          ))}
        </div>
        <div className="menu-list">
          <Row icon="plus" label={translate("Add a reminder")} keys={keys.add} onClick={item(props.onAdd)} />
          <Row icon="sticky" label={translate("New sticky note")} keys={keys.sticky} onClick={item(props.onSticky)} />
          {focusOn ? (
            <Row icon="target" label={translate("Stop focus session")} hint={translate("Work timer · reminder popups wait")} onClick={item(props.onFocusStop)} />
          ) : (
            <Row icon="target" label={translate("Start focus session")} hint={translate("Work timer · reminder popups wait")} onClick={() => setPage("focus")} />
          )}
          {paused ? (
            <Row
              icon="play"
              label={translate("Resume break reminders")}
              hint={translate("Turn break suggestions and chat back on")}
              onClick={item(() => props.onPause(0))}
            />
          ) : (
            <Row icon="pause" label={translate("Pause break reminders")} hint={translate("Breaks & chat · no work timer")} onClick={() => setPage("pause")} />
          )}
          <Row icon="gear" label={translate("Settings")} keys={keys.general} onClick={item(props.onSettings)} />
        </div>
      </>
    );
  }

  return (
    <div
      ref={box}
      className="nilo-quick-menu glass"
      role="group"
      aria-label={translate("Quick menu")}
      data-page={page}
      onKeyDown={onKeyDown}
      onPointerEnter={() => setHovered(true)}
      onPointerLeave={() => setHovered(false)}
    >
      {body}
    </div>
  );
}
