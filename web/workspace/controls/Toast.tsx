import { Icon, retranslate, translate } from "../../shared";

/** The status line at the bottom of the window. */
export function Toast({ text, onUndo }: { text: string; onUndo?: () => void }) {
  return (
    <div className="toast" role="status">
      <span className="toast-mark" aria-hidden="true">
        <Icon name="check" size={14} />
      </span>
      <span className="toast-text">{retranslate(text)}</span>
      {onUndo ? (
        <button type="button" className="toast-undo" onClick={onUndo}>
          {translate("Undo")}
        </button>
      ) : null}
    </div>
  );
}
