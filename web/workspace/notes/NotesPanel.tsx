// The Notes page: a searchable, paged list of notes beside the open note.
// The page owns no data: it reads `notes_list`, changes notes through the note
// commands, and follows the change events.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import {
  api,
  errorText,
  Icon,
  retranslate,
  translate,
  type NoteFilter,
  type NoteRecord,
  type NoteSort,
  useLatest,
} from "../../shared";
import { MenuItem, Popover, noteDeleteRequest } from "../../shared/notes";
import { ErrorRow, MoodLogo } from "../controls";
import { useConfirmDelete } from "../../shared/confirmDelete";
import { usePanelStore } from "../../shared/usePanelStore";
import { NoteEditor, STICKY_LIMIT, type Notice } from "./NoteEditor";
import { NoteRow } from "./NoteRow";
import { initialNotesState, notesActions } from "./notesStore";
import { useNotesList } from "./useNotesList";
import "./notes.css";

const SEARCH_WAIT_MS = 200;
const NOTICE_MS = 7000;
const ONE_PANE_WIDTH = 920;

const sortLabels: Record<NoteSort, string> = { edited: "Last edited", created: "Date created", title: "Title A–Z" };

function useWindowWidth(): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return width;
}

const blank = (note: NoteRecord) => note.title.trim() === "" && note.text.trim() === "";

export function NotesPanel() {
  const [state, dispatch] = usePanelStore(notesActions, initialNotesState);
  const { filter, searchBox, search, sort, projectId, offset, selectedId, lastOpened, notice, busy, defaultTime, focusTitle, gone } = state;
  const setSort = (value: NoteSort) => dispatch("sort", value);
  const setProjectId = (id: string | null) => dispatch("projectId", id);
  const setOffset = (at: number) => dispatch("offset", at);
  const setNotice = useCallback((n: Notice | null) => dispatch("notice", n), [dispatch]);
  const pending = useRef<string | null>(null);
  const busyRef = useRef(false);
  const searchInput = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const focusRow = useRef<string | null>(null);
  const width = useWindowWidth();
  const narrow = width <= ONE_PANE_WIDTH;

  const { page, error, reload } = useNotesList({ filter, search, sort, projectId, offset });
  // The open note kept aside follows the list, so it stays current once the list no longer shows it.
  if (state.followedPage !== page) dispatch("pageArrived", page);

  useEffect(() => {
    api.prefsGet().then(
      (prefs) => {
        if (typeof prefs.defaultTime === "string") dispatch("defaultTime", prefs.defaultTime);
      },
      () => undefined,
    );
  }, [dispatch]);

  // The search follows the box 200 ms after the last keystroke.
  useEffect(() => {
    const wanted = searchBox.trim();
    if (wanted === search) return;
    const timer = setTimeout(() => dispatch("searched", wanted), SEARCH_WAIT_MS);
    return () => clearTimeout(timer);
  }, [searchBox, search, dispatch]);

  useEffect(() => {
    if (!notice || notice.tone === "error") return;
    const timer = setTimeout(() => setNotice(null), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice, setNotice]);

  const notes = useMemo(() => (page?.notes ?? []).filter((n) => !gone.has(n.id)), [page, gone]);
  const fromPage = selectedId ? notes.find((n) => n.id === selectedId) : undefined;
  const fromLast = lastOpened && lastOpened.id === selectedId ? lastOpened : undefined;
  const openNote = fromPage && (!fromLast || fromPage.version >= fromLast.version) ? fromPage : (fromLast ?? null);

  // A wide window always shows a note when there is one.
  if (!selectedId && !narrow && notes.length > 0) dispatch("selected", notes[0].id);

  useEffect(() => {
    const id = focusRow.current;
    if (!id) return;
    focusRow.current = null;
    list.current?.querySelector<HTMLButtonElement>(`[data-id="${CSS.escape(id)}"] .note-row-main`)?.focus();
  });

  const showError = useCallback((failure: unknown) => setNotice({ text: errorText(failure), tone: "error" }), [setNotice]);

  const run = useCallback(
    <T,>(action: () => Promise<T>, success?: (answer: T) => void) => {
      if (busyRef.current) return;
      busyRef.current = true;
      dispatch("busy", true);
      action()
        .then((answer) => success?.(answer))
        .catch((failure: unknown) => {
          showError(failure);
          reload();
        })
        .finally(() => {
          busyRef.current = false;
          dispatch("busy", false);
        });
    },
    [showError, reload, dispatch],
  );

  // A new note left untouched is removed again, unless it was put on the screen meanwhile.
  const discardPending = useCallback((except?: string) => {
    const id = pending.current;
    if (!id || id === except) return;
    pending.current = null;
    api
      .noteGet(id)
      .then((note) => (blank(note) && !note.sticky ? api.noteDelete(id) : undefined))
      .catch(() => undefined);
  }, []);
  useEffect(() => () => discardPending(), [discardPending]);

  const open = useCallback(
    (id: string) => {
      discardPending(id);
      dispatch("opened", { id, record: notes.find((n) => n.id === id) });
    },
    [discardPending, notes, dispatch],
  );

  const newNote = () =>
    run(
      () => api.noteCreate({ title: "", text: "", projectId }),
      (record) => {
        discardPending(record.id);
        pending.current = record.id;
        dispatch("noteCreated", record);
      },
    );
  const stickyCount = page?.counts.sticky ?? 0;
  const full = stickyCount >= STICKY_LIMIT;
  const newSticky = () => {
    if (full) return;
    run(
      () => api.noteStickyNew(),
      () =>
        setNotice({
          text: translate("A new sticky note is on your screen. It stays there until you take it off."),
          tone: "normal",
        }),
    );
  };
  const pin = useCallback(
    (note: NoteRecord) =>
      run(
        () => api.noteSet(note.id, { pinned: !note.pinned }),
        (record) => dispatch("listRecord", record),
      ),
    [run, dispatch],
  );
  const [dialog, confirmDelete] = useConfirmDelete();
  const remove = useCallback(
    (note: NoteRecord) => {
      if (busyRef.current) return;
      confirmDelete(
        noteDeleteRequest(note, new Date(), () =>
          api.noteDelete(note.id).then(
            () => {
              if (pending.current === note.id) pending.current = null;
              dispatch("noteDeleted", { id: note.id, notice: { text: translate("Note deleted."), tone: "normal" } });
            },
            (failure: unknown) => {
              showError(failure);
              reload();
            },
          ),
        ),
      );
    },
    [confirmDelete, showError, reload, dispatch],
  );

  // The page's keys, everywhere on it.
  const keys = useLatest({ newNote, newSticky });
  useEffect(() => {
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
      if (document.querySelector("dialog[open]")) return;
      const key = event.key.toLowerCase();
      if (key === "n") {
        event.preventDefault();
        if (event.shiftKey) keys.current.newSticky();
        else keys.current.newNote();
      } else if (key === "f" && !event.shiftKey) {
        event.preventDefault();
        searchInput.current?.focus();
        searchInput.current?.select();
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [keys]);

  const openAndFocus = (id: string) => {
    open(id);
    focusRow.current = id;
  };
  const onSearchKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Escape" && searchBox) {
      event.preventDefault();
      event.stopPropagation();
      dispatch("searchBox", "");
    } else if (event.key === "ArrowDown" && notes.length > 0) {
      event.preventDefault();
      openAndFocus(notes[0].id);
    }
  };
  const onListKey = (event: KeyboardEvent<HTMLUListElement>) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    if (!(event.target as HTMLElement).closest(".note-row")) return;
    event.preventDefault();
    const at = notes.findIndex((n) => n.id === selectedId);
    const next = at < 0 ? 0 : Math.max(0, Math.min(notes.length - 1, at + (event.key === "ArrowDown" ? 1 : -1)));
    if (notes[next]) openAndFocus(notes[next].id);
  };

  const counts = page?.counts;
  const projects = page?.projects ?? [];
  const filterProject = projectId ? projects.find((p) => p.id === projectId) : undefined;
  const header = (
    <header className="page-header notes-header">
      <div className="page-header-text">
        <h1 className="page-title">{translate("Notes")}</h1>
        <p className="page-description">
          {translate("Ideas, meeting notes and checklists. Saved as you type; stick any note on your screen.")}
        </p>
      </div>
      <div className="page-action notes-actions">
        <button
          type="button"
          className="action-button"
          title={translate("New sticky note (Ctrl+Shift+N)")}
          disabled={busy || full}
          onClick={newSticky}
        >
          <Icon name="sticky" size={16} />
          {translate("New sticky")}
        </button>
        <button type="button" className="action-button is-primary" title={translate("New note (Ctrl+N)")} disabled={busy} onClick={newNote}>
          <Icon name="plus" size={16} />
          {translate("New note")}
        </button>
      </div>
    </header>
  );

  const noticeLine = notice ? (
    <div className={`notes-notice is-${notice.tone}`} role={notice.tone === "error" ? "alert" : "status"}>
      <Icon name={notice.tone === "error" ? "info" : "check"} size={15} />
      <span className="notes-notice-text">{retranslate(notice.text)}</span>
      {notice.action ? (
        <button
          type="button"
          className="link-button"
          onClick={() => {
            const action = notice.action;
            setNotice(null);
            action?.run();
          }}
        >
          {retranslate(notice.action.label)}
        </button>
      ) : null}
      <button type="button" className="icon-button" aria-label={translate("Dismiss message")} onClick={() => setNotice(null)}>
        <Icon name="close" size={14} />
      </button>
    </div>
  ) : null;

  const welcome = counts && counts.all === 0 && notes.length === 0;
  const showList = !narrow || !openNote;
  const showEditor = !narrow || !!openNote;

  let listBody;
  if (!page) listBody = error ? null : <p className="notes-empty" role="status">{translate("Opening your notes…")}</p>;
  else if (notes.length === 0)
    listBody = (
      <p className="notes-empty">
        {search
          ? translate("No notes match “{0}”.", [search])
          : filter === "sticky"
            ? translate("No notes on your screen. Open a note and press Stick on screen.")
            : translate("No notes here yet.")}
      </p>
    );
  else
    listBody = (
      <ul className="note-list" ref={list} onKeyDown={onListKey}>
        {notes.map((note) => (
          <NoteRow
            key={note.id}
            note={note}
            open={note.id === openNote?.id}
            busy={busy}
            projects={projects}
            onOpen={open}
            onPin={pin}
            onDelete={remove}
          />
        ))}
      </ul>
    );

  const tab = (value: NoteFilter, label: string, count: number) => (
    <button
      type="button"
      role="tab"
      aria-selected={filter === value}
      className={`notes-tab${filter === value ? " is-active" : ""}`}
      title={count ? `${translate(label)} (${count})` : translate(label)}
      onClick={() => dispatch("filter", value)}
    >
      {translate(label)}
    </button>
  );

  const total = page?.total ?? 0;
  const pageSize = page?.pageSize ?? 60;
  const shownOffset = page?.offset ?? 0;

  return (
    <div className={`workspace-page notes-page${narrow ? " is-one-pane" : ""}${width <= 760 ? " is-small" : ""}`}>
      {header}
      {error ? <ErrorRow error={error} retry={reload} /> : null}
      {noticeLine}
      {welcome ? (
        <section className="notes-welcome">
          <MoodLogo mood="cheer" className="nilo-logo notes-welcome-logo" />
          <h2>{translate("Your notes live here")}</h2>
          <p>
            {translate(
              "Capture ideas, meeting notes and to-dos. Everything saves automatically and stays on this laptop.",
            )}
          </p>
          <div className="notes-welcome-buttons">
            <button type="button" className="action-button is-primary" disabled={busy} onClick={newNote}>
              {translate("Write a note")}
            </button>
            <button type="button" className="action-button" disabled={busy || full} onClick={newSticky}>
              {translate("Stick one on my screen")}
            </button>
          </div>
        </section>
      ) : (
        <div className="notes-panes">
          {showList ? (
            <section className="notes-list-pane" aria-label={translate("Your notes")}>
              <div className="notes-search">
                <Icon name="search" size={15} />
                <input
                  ref={searchInput}
                  type="search"
                  placeholder={translate("Search notes")}
                  aria-label={translate("Search notes (Ctrl+F)")}
                  value={searchBox}
                  onChange={(e) => dispatch("searchBox", e.target.value)}
                  onKeyDown={onSearchKey}
                />
                {searchBox ? (
                  <button type="button" className="icon-button" aria-label={translate("Clear search")} onClick={() => dispatch("searchBox", "")}>
                    <Icon name="close" size={13} />
                  </button>
                ) : null}
              </div>
              <div className="notes-tabs" role="tablist" aria-label={translate("Show")}>
                {tab("all", "All", counts?.all ?? 0)}
                {tab("sticky", "On screen", counts?.sticky ?? 0)}
              </div>
              <div className="notes-count-line">
                <span className="notes-count">
                  {total === 1 ? translate("1 note") : translate("{0} notes", total)}
                  {filterProject ? translate(" in {0}", [filterProject.name]) : null}
                </span>
                <Popover
                  label={translate("Sort and filter")}
                  className="notes-sort"
                  trigger={
                    <>
                      <Icon name="sliders" size={14} />
                      {translate(sortLabels[sort])}
                    </>
                  }
                >
                  {() => (
                    <>
                      <p className="popover-heading">{translate("Sort by")}</p>
                      {(Object.keys(sortLabels) as NoteSort[]).map((value) => (
                        <MenuItem key={value} checked={sort === value} onSelect={() => setSort(value)}>
                          {translate(sortLabels[value])}
                        </MenuItem>
                      ))}
                      {projects.length > 0 ? (
                        <>
                          <p className="popover-heading">{translate("Project")}</p>
                          {[{ id: null as string | null, name: translate("All projects") }, ...projects].map((p) => (
                            <MenuItem
                              key={p.id ?? ""}
                              checked={projectId === p.id}
                              onSelect={() => {
                                setProjectId(p.id);
                                setOffset(0);
                              }}
                            >
                              {p.name}
                            </MenuItem>
                          ))}
                        </>
                      ) : null}
                    </>
                  )}
                </Popover>
              </div>
              {listBody}
              {total > pageSize ? (
                <nav className="notes-pager" aria-label={translate("Pages")}>
                  <button
                    type="button"
                    className="action-button"
                    disabled={shownOffset === 0}
                    onClick={() => setOffset(Math.max(0, shownOffset - pageSize))}
                  >
                    {translate("Newer")}
                  </button>
                  <span className="notes-range tabular">
                    {shownOffset + 1}–{Math.min(total, shownOffset + pageSize)} {translate("of")} {total}
                  </span>
                  <button
                    type="button"
                    className="action-button"
                    disabled={shownOffset + pageSize >= total}
                    onClick={() => setOffset(shownOffset + pageSize)}
                  >
                    {translate("Older")}
                  </button>
                </nav>
              ) : null}
            </section>
          ) : null}
          {showEditor ? (
            <div className="notes-editor-pane">
              {openNote ? (
                <NoteEditor
                  key={openNote.id}
                  note={openNote}
                  projects={projects}
                  busy={busy}
                  stickyCount={stickyCount}
                  narrow={narrow}
                  defaultTime={defaultTime}
                  focusTitle={focusTitle}
                  onTitleFocused={() => dispatch("focusTitle", false)}
                  run={run}
                  onRecord={(record) => dispatch("recorded", record)}
                  onTouched={() => {
                    if (pending.current === openNote.id) pending.current = null;
                  }}
                  onClose={() => {
                    discardPending();
                    dispatch("closed");
                  }}
                  onDuplicate={(record) => {
                    discardPending(record.id);
                    dispatch("opened", { id: record.id, record });
                  }}
                  notify={setNotice}
                />
              ) : (
                <div className="notes-prompt">
                  <Icon name="note" size={28} />
                  <h2>{translate("Select a note")}</h2>
                  <p>{translate("Choose one from the list, or start a new note.")}</p>
                </div>
              )}
            </div>
          ) : null}
        </div>
      )}
      {dialog}
    </div>
  );
}

export default NotesPanel;
