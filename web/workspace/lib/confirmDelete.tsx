// TEMPORARY ADAPTER for the shared delete confirmation, until it lands in the
// shared modules: the same hook and request shape, reduced to what the privacy
// page asks of it.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { Icon, retranslate, translate } from "../../shared";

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

export function useConfirmDelete(): [ReactNode, (request: DeleteRequest) => void] {
  const [request, setRequest] = useState<DeleteRequest | null>(null);
  const close = useCallback(() => setRequest(null), []);
  const element = request ? <ConfirmDeleteDialog request={request} onClose={close} /> : null;
  return [element, setRequest];
}

export function ConfirmDeleteDialog({ request, onClose }: { request: DeleteRequest; onClose: () => void }) {
  const dialog = useRef<HTMLDialogElement>(null);
  const keep = useRef<HTMLButtonElement>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    const d = dialog.current;
    if (d && !d.open) d.showModal?.();
    keep.current?.focus();
    return () => d?.close?.();
  }, []);

  const confirm = () => {
    setBusy(true);
    request
      .onConfirm()
      .catch(() => undefined)
      .finally(onClose);
  };

  return (
    <dialog
      ref={dialog}
      className="confirm-dialog"
      aria-label={retranslate(request.title)}
      onCancel={(e) => {
        e.preventDefault();
        if (!busy) onClose();
      }}
      onKeyDown={(e) => {
        if (e.key === "Escape") e.stopPropagation();
      }}
      onClick={(e) => {
        if (e.target === dialog.current && !busy) onClose();
      }}
    >
      <div className="confirm-card">
        <Icon name="trash" size={18} />
        <h2 className="confirm-title">{retranslate(request.title)}</h2>
        {typeof request.what === "string" ? (
          <p className="confirm-what">“{request.what}”</p>
        ) : request.what?.length ? (
          <ul className="confirm-what">
            {request.what.map((w, i) => (
              <li key={i}>{w}</li>
            ))}
            {request.more ? <li className="confirm-more">{translate("and {0} more", [request.more])}</li> : null}
          </ul>
        ) : null}
        {request.details?.length ? (
          <ul className="confirm-details">
            {request.details.map((d) => (
              <li key={d}>{retranslate(d)}</li>
            ))}
          </ul>
        ) : null}
        <div className="confirm-buttons">
          <button ref={keep} type="button" className="action-button" disabled={busy} onClick={onClose}>
            {translate("Keep it")}
          </button>
          <button type="button" className="action-button is-danger" disabled={busy} onClick={confirm}>
            <Icon name="trash" size={14} />
            {busy ? translate("Deleting…") : (request.confirmLabel ?? translate("Delete"))}
          </button>
        </div>
      </div>
    </dialog>
  );
}
