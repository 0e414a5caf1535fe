import { memo } from "react";
import { Icon, translate, type NoteProject, type NoteRecord } from "../../shared";
import { describeDue, fromLocalMinute } from "../../shared/reminders";
import { checklistCounts, editedLabel, noteDisplayTitle, noteSnippet } from "../../shared/notes";

export type NoteRowProps = {
  note: NoteRecord;
  open: boolean;
  busy: boolean;
  projects: readonly NoteProject[];
  onOpen: (id: string) => void;
  onPin: (note: NoteRecord) => void;
  onDelete: (note: NoteRecord) => void;
};

export const NoteRow = memo(function NoteRow({ note, open, busy, projects, onOpen, onPin, onDelete }: NoteRowProps) {
  const now = new Date();
  const title = noteDisplayTitle(note);
  const snippet = noteSnippet(note);
  const { done, total } = checklistCounts(note.text);
  const project = note.projectId ? projects.find((p) => p.id === note.projectId) : undefined;
  const edited = editedLabel(note.editedAt, now);
  return (
    <li
      className={`note-row note-color-${note.color}${open ? " is-open" : ""}${note.pinned ? " is-pinned" : ""}`}
      data-id={note.id}
    >
      <span className="note-row-bar" aria-hidden="true" />
      <button
        type="button"
        className="note-row-main"
        aria-current={open ? "true" : undefined}
        onClick={() => onOpen(note.id)}
      >
        <span className={`note-row-title${title ? "" : " is-muted"}`}>{title || translate("Untitled note")}</span>
        <span className={`note-row-snippet${snippet ? "" : " is-muted"}`}>{snippet || translate("No more text")}</span>
        <span className="note-row-meta">
          {edited ? <span>{edited}</span> : null}
          {total > 0 ? (
            <span className={`note-row-checks${done === total ? " is-complete" : ""}`}>
              <Icon name="checklist" size={12} />
              {done}/{total}
            </span>
          ) : null}
          {note.sticky ? (
            <span className="note-row-sticky">
              <Icon name="sticky" size={12} />
              {translate("On screen")}
            </span>
          ) : null}
          {note.reminderDue ? (
            <span className="note-row-reminder">
              <Icon name="bell" size={12} />
              {describeDue(fromLocalMinute(note.reminderDue), now, translate)}
            </span>
          ) : null}
          {project ? (
            <span className="note-row-project">
              <Icon name="folder" size={12} />
              {project.name}
            </span>
          ) : null}
        </span>
      </button>
      <span className="note-row-tools">
        <button
          type="button"
          className={`icon-button note-row-pin${note.pinned ? " is-on" : ""}`}
          aria-label={note.pinned ? translate("Unpin {0}", [title || translate("Untitled note")]) : translate("Pin {0}", [title || translate("Untitled note")])}
          aria-pressed={note.pinned}
          title={note.pinned ? translate("Unpin") : translate("Pin to the top")}
          disabled={busy}
          onClick={() => onPin(note)}
        >
          <Icon name="pin" size={14} />
        </button>
        <button
          type="button"
          className="icon-button note-row-delete"
          aria-label={translate("Delete: {0}", [title || translate("Untitled note")])}
          title={translate("Delete")}
          disabled={busy}
          onClick={() => onDelete(note)}
        >
          <Icon name="trash" size={14} />
        </button>
      </span>
    </li>
  );
});
