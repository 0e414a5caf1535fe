// Today's reminders and the missed breaks under Nilo: mark done with a short
// undo, delete after asking, clear either list, start a missed break, and open
// one reminder in full.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import {
  api,
  eventNames,
  Icon,
  subscribeEvent,
  translate,
  type IconName,
  type MissedBreak,
  type NudgeKind,
  type Reminder,
  type RemindersToday,
  useLatest,
} from "../../shared";
import { useConfirmDelete } from "../../shared/confirmDelete";
import { missedGroups, missedLabels, reminderDeleteRequest, reminderTimeText } from "./logic";
import { ReminderDetail } from "./ReminderDetail";

export const UNDO_MS = 6000;

export type RemindersPanelProps = {
  emptyLine: string;
  /** The panel takes the focus when it opens (from the menu, the badge or a bubble, not from the quick input). */
  takeFocus?: boolean;
  onClose: () => void;
  /** Escape: the panel closes and the focus goes back to what opened it. */
  onEscape?: () => void;
  onError: (failure: unknown) => void;
  onStartBreak: (group: { kind: NudgeKind; ids: string[] }) => Promise<unknown>;
};

type Undo = { label: string; run: () => Promise<unknown> };

function SectionHead(props: { icon: IconName; title: string; clearLabel: string; disabled: boolean; onClear: () => void }) {
  return (
    <div className="panel-section-head">
      <Icon name={props.icon} size={14} />
      <h3>{props.title}</h3>
      <button type="button" className="panel-clear" aria-label={props.clearLabel} data-sound="tap" disabled={props.disabled} onClick={props.onClear}>
        {translate("Clear")}
      </button>
    </div>
  );
}

export function RemindersPanel({ emptyLine, takeFocus = false, onClose, onEscape, onError, onStartBreak }: RemindersPanelProps) {
  const [today, setToday] = useState<RemindersToday | null>(null);
  const [missed, setMissed] = useState<MissedBreak[]>([]);
  const [starting, setStarting] = useState(false);
  const [clearing, setClearing] = useState<"reminders" | "breaks" | null>(null);
  const [undo, setUndo] = useState<Undo | null>(null);
  const [detail, setDetail] = useState<string | null>(null);
  const [confirmElement, confirmDelete] = useConfirmDelete();
  const list = useRef<HTMLDivElement>(null);
  const panel = useRef<HTMLElement>(null);
  // The detail and the list take turns in the same box: each starts at its top
  // (going back, the focused row then scrolls itself into view).
  useLayoutEffect(() => {
    if (panel.current) panel.current.scrollTop = 0;
  }, [detail]);
  // Where the user acts: the first reminder once the list is there, else the close button.
  const focused = useRef(!takeFocus);
  useEffect(() => {
    if (focused.current || today === null) return;
    focused.current = true;
    (panel.current?.querySelector<HTMLElement>(".panel-text") ?? panel.current?.querySelector<HTMLElement>(".panel-close"))?.focus();
  }, [today]);
  // After a delete, once the question is closed and the row has gone, the focus
  // moves to another reminder, or to the close button.
  const [deleted, setDeleted] = useState<string | null>(null);
  const [afterDelete, setAfterDelete] = useState(0);
  const errors = useLatest(onError);

  const loadToday = useCallback(() => api.remindersToday().then(setToday, (e) => errors.current(e)), [errors]);
  const loadMissed = useCallback(() => api.nudgesMissed().then(setMissed, (e) => errors.current(e)), [errors]);

  useEffect(() => {
    void loadToday();
    void loadMissed();
    return subscribeEvent(eventNames.changed, (scope) => {
      if (scope === "reminders" || scope === "all") void loadToday();
      if (scope === "activity" || scope === "all") void loadMissed();
    });
  }, [loadToday, loadMissed]);

  useEffect(() => {
    if (!undo) return;
    const timer = setTimeout(() => setUndo(null), UNDO_MS);
    return () => clearTimeout(timer);
  }, [undo]);

  const markDone = (r: Reminder) => {
    api.reminderComplete(r.id).then(
      () => setUndo({ label: "Done", run: () => api.reminderUndoComplete(r.id) }),
      onError,
    );
  };
  const remove = (r: Reminder) =>
    confirmDelete(
      reminderDeleteRequest(r, new Date(), () =>
        api.reminderDelete(r.id).then(() => {
          setDetail(null);
          setDeleted(r.id);
        }, onError),
      ),
    );

  if (deleted !== null && !confirmElement && today && ![...today.open, ...today.upcoming, ...today.done].some((r) => r.id === deleted)) {
    setDeleted(null);
    setAfterDelete((n) => n + 1);
  }
  useEffect(() => {
    if (afterDelete === 0) return;
    (panel.current?.querySelector<HTMLElement>(".panel-text") ?? panel.current?.querySelector<HTMLElement>(".panel-close"))?.focus();
  }, [afterDelete]);

  const busy = starting || clearing !== null;
  const reminders = today ? [...today.open, ...today.upcoming, ...today.done] : [];
  const clearReminders = () => {
    if (busy || reminders.length === 0) return;
    setClearing("reminders");
    api
      .remindersClearList(reminders.map((r) => r.id))
      .then(() => {
        setUndo(null);
        return loadToday();
      }, onError)
      .finally(() => setClearing(null));
  };
  const clearBreaks = () => {
    if (busy || missed.length === 0) return;
    setClearing("breaks");
    api
      .nudgesClearMissed(missed.map((m) => m.id))
      .then(() => loadMissed(), onError)
      .finally(() => setClearing(null));
  };
  const startBreak = (group: { kind: NudgeKind; ids: string[] }) => {
    if (busy) return;
    setStarting(true);
    onStartBreak(group)
      .catch(onError)
      .finally(() => setStarting(false));
  };

  const open = today?.open ?? [];
  const upcoming = today?.upcoming ?? [];
  const done = today?.done ?? [];
  const count = open.length + upcoming.length + missed.length;
  const now = new Date();
  const shown = detail ? reminders.find((r) => r.id === detail) : undefined;

  const backToList = (id: string) => {
    setDetail(null);
    requestAnimationFrame(() => list.current?.querySelector<HTMLElement>(`[data-reminder="${CSS.escape(id)}"]`)?.focus());
  };

  if (shown) {
    const isDone = done.some((r) => r.id === shown.id);
    return (
      <section className="pet-panel glass" aria-label={translate("Today's reminders")} ref={panel}>
        <ReminderDetail
          reminder={shown}
          done={isDone}
          onBack={() => backToList(shown.id)}
          onClose={onClose}
          onDone={() => {
            backToList(shown.id);
            markDone(shown);
          }}
          onDelete={() => remove(shown)}
        />
        {confirmElement}
      </section>
    );
  }

  const row = (r: Reminder, isDone: boolean) => (
    <li key={r.id} className={isDone ? "panel-row is-done" : "panel-row"}>
      {isDone ? (
        <span className="panel-check is-done" aria-hidden="true">
          <Icon name="check" size={12} />
        </span>
      ) : (
        <button type="button" className="panel-check" aria-label={translate("Mark done: {0}", [r.text])} data-sound="done" onClick={() => markDone(r)} />
      )}
      <button type="button" className="panel-text" data-reminder={r.id} data-sound="tap" onClick={() => setDetail(r.id)}>
        <span className="panel-title">{r.text}</span>
        <span className="panel-time">{reminderTimeText(r, now)}</span>
      </button>
      {!isDone && (
        <button type="button" className="panel-delete" aria-label={translate("Delete: {0}", [r.text])} data-sound="skip" onClick={() => remove(r)}>
          <Icon name="trash" size={13} />
        </button>
      )}
    </li>
  );
  const group = (title: string, items: Reminder[], isDone = false) =>
    items.length > 0 && (
      <div className="panel-group">
        <h4 className="panel-group-title">{title}</h4>
        <ul className="panel-list">{items.map((r) => row(r, isDone))}</ul>
      </div>
    );
  const groups = missedGroups(missed);
  const everythingEmpty = today !== null && reminders.length === 0 && missed.length === 0;

  return (
    <section
      className="pet-panel glass"
      aria-label={translate("Today's reminders")}
      ref={panel}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.stopPropagation();
          (onEscape ?? onClose)();
        }
      }}
    >
      <header className="panel-header">
        <h2>{translate("Reminders")}</h2>
        {count > 0 && <span className="panel-count">{count}</span>}
        <button type="button" className="panel-close" aria-label={translate("Close list")} data-sound="skip" onClick={onClose}>
          <Icon name="close" size={14} />
        </button>
      </header>
      {undo && (
        <div className="panel-undo" role="status">
          <span>{translate(undo.label)}</span>
          <button
            type="button"
            data-sound="undo"
            onClick={() => {
              const run = undo.run;
              setUndo(null);
              run().catch(onError);
            }}
          >
            {translate("Undo")}
          </button>
        </div>
      )}
      <div className="panel-scroll" ref={list}>
        {everythingEmpty && <p className="panel-empty">{emptyLine}</p>}
        <section className="panel-section">
          <SectionHead icon="bell" title={translate("Your reminders")} clearLabel={translate("Clear your reminder list")} disabled={busy || reminders.length === 0} onClear={clearReminders} />
          {open.length + upcoming.length === 0 && <p className="panel-none">{translate("No pending personal reminders.")}</p>}
          {group(translate("Left to do"), open)}
          {group(translate("Later today"), upcoming)}
          {group(translate("Done"), done, true)}
        </section>
        <section className="panel-section">
          <SectionHead icon="stretch" title={translate("Break reminders")} clearLabel={translate("Clear break reminder list")} disabled={busy || missed.length === 0} onClear={clearBreaks} />
          <p className="panel-none">{missed.length === 0 ? translate("No missed breaks.") : translate("Start one break now. Missed breaks stay in your report.")}</p>
          {groups.map((g) => (
            <div key={g.kind} className="panel-missed">
              <span className="panel-title">{translate(missedLabels[g.kind])}</span>
              <span className="panel-time">{translate("{0} missed", [g.ids.length])}</span>
              <button
                type="button"
                className="panel-start"
                aria-label={translate("Do it now: {0}", [translate(missedLabels[g.kind])])}
                data-sound="start"
                disabled={starting || clearing !== null}
                onClick={() => startBreak(g)}
              >
                {translate("Do it now")}
              </button>
            </div>
          ))}
        </section>
      </div>
      {today && today.laterCount > 0 && <footer className="panel-footer">{translate("{0} later", [today.laterCount])}</footer>}
      {confirmElement}
    </section>
  );
}
