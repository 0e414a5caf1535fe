// Small parts that the work pages share: icon buttons, the notice line, the pager, task chips.
import type { ReactNode } from "react";
import "./work.css";
import { Icon, retranslate, translate } from "../../shared";

/** A button that shows only its icon; its label is both its name and its tooltip. */
export function IconButton({
  icon,
  label,
  title,
  onClick,
  disabled,
  danger,
  pressed,
  filled,
  haspopup,
}: {
  icon: string;
  label: string;
  title?: string;
  onClick: () => void;
  disabled?: boolean;
  danger?: boolean;
  pressed?: boolean;
  filled?: boolean;
  haspopup?: "dialog";
}) {
  return (
    <button
      type="button"
      className={`icon-button${danger ? " is-danger" : ""}${pressed ? " is-pressed" : ""}`}
      aria-label={label}
      title={title ?? label}
      aria-pressed={pressed}
      aria-haspopup={haspopup}
      onClick={onClick}
      disabled={disabled}
    >
      <Icon name={icon} size={16} filled={filled} />
    </button>
  );
}

/** The last success of a page, until dismissed or replaced; Undo when one is offered. */
export function NoticeLine({
  notice,
  onUndo,
  undoDisabled,
  onDismiss,
}: {
  notice: string;
  onUndo?: () => void;
  undoDisabled?: boolean;
  onDismiss: () => void;
}) {
  if (!notice) return null;
  return (
    <div className="notice-line" role="status">
      <Icon name="check" size={16} />
      <span className="notice-text">{retranslate(notice)}</span>
      {onUndo ? (
        <button type="button" className="link-button" onClick={onUndo} disabled={undoDisabled}>
          {translate("Undo")}
        </button>
      ) : null}
      <IconButton icon="close" label={translate("Dismiss message")} onClick={onDismiss} />
    </div>
  );
}

/** Previous, the range shown and Next; only when the list is longer than a page. */
export function Pager({
  offset,
  shown,
  total,
  pageSize,
  busy,
  onMove,
}: {
  offset: number;
  shown: number;
  total: number;
  pageSize: number;
  busy: boolean;
  onMove: (offset: number) => void;
}) {
  if (total <= pageSize) return null;
  const end = offset + shown;
  return (
    <nav className="pager">
      <button type="button" className="action-button" disabled={busy || offset === 0} onClick={() => onMove(Math.max(0, offset - pageSize))}>
        {translate("Previous")}
      </button>
      <span className="pager-range">
        {offset + 1}–{end} {translate("of")} {total}
      </span>
      <button type="button" className="action-button" disabled={busy || end >= total} onClick={() => onMove(offset + pageSize)}>
        {translate("Next")}
      </button>
    </nav>
  );
}

/** The chip of a task marked as important. */
export function ImportantChip() {
  return (
    <span className="chip is-important">
      <Icon name="star" size={12} filled />
      {translate("Important")}
    </span>
  );
}

/** The chip naming a task's project. */
export function ProjectChip({ name }: { name: string }) {
  return (
    <span className="chip">
      <Icon name="folder" size={12} />
      {name}
    </span>
  );
}

export function CardHead({
  icon,
  title,
  count,
  text,
  action,
}: {
  icon: string;
  title: ReactNode;
  count?: number | null;
  text?: ReactNode;
  action?: ReactNode;
}) {
  return (
    <div className="card-head">
      <span className="card-icon">
        <Icon name={icon} size={16} />
      </span>
      <div className="card-head-text">
        <h2 className="card-title">
          {title}
          {count ? <span className="count-badge">{count}</span> : null}
        </h2>
        {text ? <p className="card-text">{text}</p> : null}
      </div>
      {action ? <div className="card-action">{action}</div> : null}
    </div>
  );
}
