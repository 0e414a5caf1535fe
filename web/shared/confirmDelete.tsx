// The one question asked before anything is deleted for good: a native modal
// dialog named by its title, with what goes, the details and the backup notice.
import { useCallback, useEffect, useId, useRef, useState, type ReactNode } from "react";
import { Icon } from "./icons";
import { retranslate, translate } from "./i18n";
import { describeAfterCall, describeDue, describeRepeat } from "./reminders/phrases";
import { wrapTab } from "./tabCycle";
import type { Reminder } from "./records";

export type DeleteRequest = {
  title: string;
  /** What goes: one thing shown in quotes, or the names of several as written. */
  what?: string | readonly string[];
  /** How many more go than `what` names. */
  more?: number;
  details?: readonly string[];
  confirmLabel?: string;
  onConfirm: () => Promise<unknown>;
};

/** The last line of every delete question; an English key, shown through the dictionary. */
export const backupNotice = "This can’t be undone. Daily backups on this laptop keep an older copy for up to 7 days.";

/** The earlier of a reminder's next time and its snooze, as local minute texts compare. */
export function reminderEffectiveTime(r: Pick<Reminder, "nextDue" | "snoozedUntil">): string | null {
  if (r.nextDue && r.snoozedUntil) return r.snoozedUntil < r.nextDue ? r.snoozedUntil : r.nextDue;
  return r.nextDue ?? r.snoozedUntil ?? null;
}

/** What the question says about one reminder. */
export function reminderDeleteRequest(reminder: Reminder, now: Date, onConfirm: () => Promise<unknown>): DeleteRequest {
  const at = reminderEffectiveTime(reminder);
  const details: string[] = [];
  if (at === null) details.push(translate("Due now."));
  else if (reminder.afterCall) details.push(`${describeAfterCall(at, now)}.`);
  else details.push(translate("Next: {0}.", [describeDue(at, now)]));
  if (reminder.repeat) {
    details.push(translate("Repeats: {0}. Deleting stops every future one.", [describeRepeat(reminder.repeat, reminder.due)]));
  }
  details.push(translate(backupNotice));
  return { title: translate("Delete this reminder?"), what: reminder.text, details, onConfirm };
}

/** [the dialog to render, or nothing; open(request)]. The dialog closes itself. */
export function useConfirmDelete(): [ReactNode, (request: DeleteRequest) => void] {
  const [request, setRequest] = useState<DeleteRequest | null>(null);
  const close = useCallback(() => setRequest(null), []);
  const open = useCallback((next: DeleteRequest) => setRequest(next), []);
  const element = request ? <ConfirmDeleteDialog request={request} onClose={close} /> : null;
  return [element, open];
}

export function ConfirmDeleteDialog({ request, onClose }: { request: DeleteRequest; onClose: () => void }) {
  const dialog = useRef<HTMLDialogElement>(null);
  const keep = useRef<HTMLButtonElement>(null);
  const [busy, setBusy] = useState(false);
  const titleId = useId();
  const bodyId = useId();

  useEffect(() => {
    const d = dialog.current;
    // The question gives the focus back to what asked it, while that is still there.
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (d && !d.open) d.showModal?.();
    keep.current?.focus();
    return () => {
      d?.close?.();
      const lost = document.activeElement === null || document.activeElement === document.body || d?.contains(document.activeElement);
      if (lost && opener?.isConnected) opener.focus();
    };
  }, []);

  const confirm = () => {
    if (busy) return;
    setBusy(true);
    // Reporting a failure is the action's business; the question closes either way.
    Promise.resolve()
      .then(request.onConfirm)
      .catch(() => undefined)
      .finally(onClose);
  };

  const what = request.what;
  return (
    <dialog
      ref={dialog}
      className="confirm-dialog"
      aria-labelledby={titleId}
      aria-describedby={bodyId}
      onCancel={(e) => {
        e.preventDefault();
        if (!busy) onClose();
      }}
      onKeyDown={(e) => {
        // The page's own Escape handling must not run as well.
        if (e.key === "Escape") e.stopPropagation();
        // The focus stays inside the question while it is asked.
        if (dialog.current) wrapTab(dialog.current, e);
      }}
      onClick={(e) => {
        if (e.target === dialog.current && !busy) onClose();
      }}
    >
      <div className="confirm-card">
        <Icon name="trash" size={18} />
        <h2 id={titleId} className="confirm-title">
          {retranslate(request.title)}
        </h2>
        <div id={bodyId}>
          {typeof what === "string" ? (
            <p className="confirm-what">“{what}”</p>
          ) : what?.length ? (
            <ul className="confirm-what">
              {what.map((w, i) => (
                <li key={i}>{w}</li>
              ))}
              {request.more ? <li className="confirm-more">{translate("and {0} more", [request.more])}</li> : null}
            </ul>
          ) : null}
          {request.details?.length ? (
            <ul className="confirm-details">
              {request.details.map((d, i) => (
                <li key={i}>{retranslate(d)}</li>
              ))}
            </ul>
          ) : null}
        </div>
        <div className="confirm-buttons">
          <button ref={keep} type="button" className="action-button" disabled={busy} onClick={onClose}>
            {translate("Keep it")}
          </button>
          <button type="button" className="action-button is-danger" disabled={busy} onClick={confirm}>
            <Icon name="trash" size={14} />
            {busy ? translate("Deleting…") : retranslate(request.confirmLabel ?? translate("Delete"))}
          </button>
        </div>
      </div>
    </dialog>
  );
}
