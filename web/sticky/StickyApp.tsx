// The page of one sticky-note window: a small coloured sheet to write in, with
// a bar to drag, fold, keep on top, recolour and take the note off the screen.
import { useCallback, useEffect, useRef, useState, type PointerEvent } from "react";
import {
  api,
  errorText,
  eventNames,
  Icon,
  listenEvent,
  retranslate,
  translate,
  useLanguage,
  type NoteRecord,
} from "../shared";
import {
  ColorSwatches,
  LiveNoteEditor,
  MenuItem,
  Popover,
  checklistCounts,
  cutChars,
  copyNote,
  noteDisplayTitle,
  titleKeys,
  useNoteDraft,
  type LiveNoteEditorHandle,
} from "../shared/notes";
import { closeWindow, inDesktop, onMovedOrResized, onSaveRequest, startDrag, startResize } from "./windowOps";
import "./sticky.css";

const NOTICE_MS = 2500;
const PLACE_WAIT_MS = 500;
const DRAG_START_PX = 5;
const TITLE_MAX = 200;
const reloadScopes = new Set(["notes", "reminders", "all"]);

export function StickyApp({ noteId }: { noteId: string }) {
  useLanguage();
  const [note, setNote] = useState<NoteRecord | null>(null);
  const [deleted, setDeleted] = useState(false);
  const [loadError, setLoadError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    let runs = 0;
    const load = () => {
      const number = ++runs;
      api.noteGet(noteId).then(
        (record) => {
          if (!live || number !== runs) return;
          setNote(record);
          setDeleted(false);
          setLoadError(null);
        },
        (failure: unknown) => {
          if (!live || number !== runs) return;
          if (failure === "not found") setDeleted(true);
          else setLoadError(errorText(failure));
        },
      );
    };
    let remove: (() => void) | null = null;
    listenEvent(eventNames.changed, (scope) => {
      if (typeof scope === "string" && reloadScopes.has(scope)) load();
    }).then(
      (remover) => {
        if (!live) return remover();
        remove = remover;
        load();
      },
      () => {
        if (live) load();
      },
    );
    return () => {
      live = false;
      remove?.();
    };
  }, [noteId]);

  // The whole window wears the note's colour.
  const color = note?.color;
  useEffect(() => {
    if (!color) return;
    const name = `note-color-${color}`;
    document.body.classList.add(name);
    return () => document.body.classList.remove(name);
  }, [color]);

  // Where the window was left is stored once it has been still for a moment.
  useEffect(() => {
    if (!inDesktop()) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const stop = onMovedOrResized(() => {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        api.noteStickyPlace(noteId).catch(() => undefined);
      }, PLACE_WAIT_MS);
    });
    return () => {
      stop();
      if (timer !== null) clearTimeout(timer);
    };
  }, [noteId]);

  if (deleted)
    return (
      <main className="sticky-deleted">
        <p>{translate("This note was deleted.")}</p>
        <button type="button" className="sticky-close-button" onClick={closeWindow}>
          {translate("Close")}
        </button>
      </main>
    );
  if (!note)
    return loadError ? (
      <main className="sticky-error" role="alert">
        {retranslate(loadError)}
      </main>
    ) : (
      <main className="sticky-loading" />
    );
  return <StickySheet key={note.id} note={note} onRecord={setNote} />;
}

function Progress({ text }: { text: string }) {
  const { done, total } = checklistCounts(text);
  if (total === 0) return null;
  const label = translate("{0} of {1} done", done, total);
  const r = 6;
  const length = 2 * Math.PI * r;
  return (
    <span className={`sticky-progress${done === total ? " is-complete" : ""}`} role="img" aria-label={label} title={label}>
      {done === total ? (
        <Icon name="check" size={12} />
      ) : (
        <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
          <circle cx="8" cy="8" r={r} className="sticky-ring-track" />
          <circle
            cx="8"
            cy="8"
            r={r}
            className="sticky-ring-arc"
            strokeDasharray={`${(length * done) / total} ${length}`}
            transform="rotate(-90 8 8)"
          />
        </svg>
      )}
      <span className="tabular">
        {done}/{total}
      </span>
    </span>
  );
}

function StickySheet({ note, onRecord }: { note: NoteRecord; onRecord: (record: NoteRecord) => void }) {
  const draft = useNoteDraft(note, onRecord);
  const body = useRef<LiveNoteEditorHandle>(null);
  const press = useRef<{ x: number; y: number; moved: boolean } | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  // The body takes the focus at its end once it shows: for a new empty note, and after an added item.
  const focusEnd = useRef(note.title.trim() === "" && note.text.trim() === "");
  const [focusTurn, setFocusTurn] = useState(0);
  const folded = note.stickyCollapsed;
  const words = draft.draft;

  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice(null), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);

  useEffect(() => {
    if (!focusEnd.current || folded) return;
    focusEnd.current = false;
    body.current?.focus("end");
  }, [focusTurn, folded]);

  // The native side asks for the words before the window goes.
  const save = draft.save;
  useEffect(() => onSaveRequest(() => save().then(() => undefined)), [save]);

  const fail = useCallback((failure: unknown) => setNotice(errorText(failure)), []);
  const setFlags = (flags: Parameters<typeof api.noteSet>[1]) => api.noteSet(note.id, flags).then(onRecord, fail);
  const takeOff = async () => {
    await save().catch(() => false);
    api.noteSticky(note.id, false).catch(fail);
  };
  const openInNotes = async () => {
    if (!(await save().catch(() => false)) && draft.error) {
      setNotice(draft.error);
      return;
    }
    api.workspaceOpen("notes").catch(fail);
  };
  const copy = () =>
    copyNote(words).then(
      () => setNotice(translate("Copied")),
      () => setNotice(translate("Couldn’t copy")),
    );
  const addItem = () => {
    const text = words.text.replace(/\s+$/, "");
    draft.change({ text: `${text}${text ? "\n" : ""}- [ ] ` });
    focusEnd.current = true;
    setFocusTurn((n) => n + 1);
  };

  const onBarPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    if ((event.target as HTMLElement).closest("button, input, textarea, [role=menu]")) return;
    if (!folded) {
      startDrag();
      return;
    }
    press.current = { x: event.clientX, y: event.clientY, moved: false };
  };
  const onBarPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const start = press.current;
    if (!start || start.moved) return;
    if (Math.hypot(event.clientX - start.x, event.clientY - start.y) >= DRAG_START_PX) {
      start.moved = true;
      startDrag();
    }
  };
  const onBarPointerUp = (event: PointerEvent<HTMLDivElement>) => {
    const start = press.current;
    press.current = null;
    if (event.button !== 0 || !start || start.moved || !folded) return;
    void setFlags({ collapsed: false });
  };

  const shownTitle = noteDisplayTitle(words);
  const status = notice
    ? retranslate(notice)
    : draft.status === "saving"
      ? translate("Saving…")
      : draft.status === "failed"
        ? translate("Not saved: {0}", [retranslate(draft.error)])
        : "";
  const onTop = note.stickyOnTop;

  const tools = (
    <span className="sticky-tools">
      <button
        type="button"
        className={`sticky-tool${onTop ? " is-on" : ""}`}
        aria-pressed={onTop}
        aria-label={onTop ? translate("Kept on top of other windows. Click to stop") : translate("Keep on top of other windows")}
        title={onTop ? translate("On top of other windows") : translate("Keep on top")}
        onClick={() => void setFlags({ onTop: !onTop })}
      >
        <Icon name="pin" size={14} />
      </button>
      <button
        type="button"
        className="sticky-tool"
        aria-label={folded ? translate("Unfold") : translate("Fold to the title")}
        title={folded ? translate("Unfold") : translate("Fold")}
        onClick={() => void setFlags({ collapsed: !folded })}
      >
        <Icon name={folded ? "chevron" : "minus"} size={14} className={folded ? "sticky-unfold-icon" : undefined} />
      </button>
      <button
        type="button"
        className="sticky-tool sticky-take-off"
        aria-label={translate("Take off the screen (the note stays in Notes)")}
        title={translate("Take off the screen · stays in Notes")}
        onClick={() => void takeOff()}
      >
        <Icon name="close" size={14} />
      </button>
    </span>
  );

  return (
    <main className={`sticky-sheet${folded ? " is-folded" : ""}`}>
      <h1 className="visually-hidden">{shownTitle || translate("Sticky note")}</h1>
      <div
        className="sticky-bar"
        title={folded ? translate("Click to open · drag to move") : translate("Drag to move · double-click to fold")}
        onPointerDown={onBarPointerDown}
        onPointerMove={onBarPointerMove}
        onPointerUp={onBarPointerUp}
        onPointerCancel={() => (press.current = null)}
        onDoubleClick={(event) => {
          if (folded || (event.target as HTMLElement).closest("button, input, textarea, [role=menu]")) return;
          void setFlags({ collapsed: true });
        }}
      >
        <Popover
          label={translate("Note menu")}
          className="sticky-menu-button"
          align="start"
          disabled={folded}
          trigger={<span className={`note-dot${note.color === "plain" ? " is-plain" : ""}`} />}
        >
          {() => (
            <>
              <ColorSwatches label={translate("Color")} value={note.color} onPick={(color) => void setFlags({ color })} />
              <MenuItem icon="external" onSelect={() => void openInNotes()}>
                {translate("Open in Notes")}
              </MenuItem>
              <MenuItem icon="copy" onSelect={copy}>
                {translate("Copy text")}
              </MenuItem>
            </>
          )}
        </Popover>
        {folded ? (
          <>
            <span className={`sticky-folded-title${shownTitle ? "" : " is-muted"}`}>
              {shownTitle || translate("Sticky note")}
            </span>
            <Progress text={words.text} />
          </>
        ) : (
          <span className="sticky-handle" aria-hidden="true" />
        )}
        {tools}
      </div>
      {folded ? null : (
        <>
          <div className="sticky-body">
            <input
              className="sticky-title"
              placeholder={translate("Title")}
              aria-label={translate("Title")}
              value={words.title}
              onChange={(e) => draft.change({ title: cutChars(e.target.value, TITLE_MAX) })}
              onKeyDown={(e) => titleKeys(body)(e)}
              onBlur={() => void save()}
            />
            <LiveNoteEditor
              handle={body}
              text={words.text}
              label={translate("Sticky note")}
              placeholder={translate("Write here…")}
              className="sticky-lines"
              onChange={(text, immediately) => draft.change({ text }, immediately)}
              onLeave={() => void save()}
            />
          </div>
          <footer className="sticky-footer">
            <button type="button" className="sticky-item" title={translate("Add a checklist item")} onClick={addItem}>
              <Icon name="plus" size={13} />
              {translate("Item")}
            </button>
            <Progress text={words.text} />
            <span className={`sticky-status${draft.status === "failed" && !notice ? " is-failed" : ""}`} role="status">
              {status}
            </span>
            <span
              className="sticky-grip"
              aria-hidden="true"
              onPointerDown={(e) => {
                if (e.button === 0) startResize();
              }}
            >
              <Icon name="grip" size={12} />
            </span>
          </footer>
        </>
      )}
    </main>
  );
}
