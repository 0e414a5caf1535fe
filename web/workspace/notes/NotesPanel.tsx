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
import { NoteEditor, STICKY_LIMIT, type Notice } from "./NoteEditor";
import { NoteRow } from "./NoteRow";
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
  const [filter, setFilter] = useState<NoteFilter>("all");
  const [searchBox, setSearchBox] = useState("");
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<NoteSort>("edited");
  const [projectId, setProjectId] = useState<string | null>(null);
  const [offset, setOffset] = useState(0);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [lastOpened, setLastOpened] = useState<NoteRecord | null>(null);
  const [notice, setNotice] = useState<Notice | null>(null);
  const [busy, setBusy] = useState(false);
  const [defaultTime, setDefaultTime] = useState("09:00");
  const [focusTitle, setFocusTitle] = useState(false);
  const pending = useRef<string | null>(null);
  const busyRef = useRef(false);
  // Notes deleted here, left out of the list before its reload comes.
  const [gone, setGone] = useState<ReadonlySet<string>>(() => new Set());
  const searchInput = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const focusRow = useRef<string | null>(null);
  const width = useWindowWidth();
  const narrow = width <= ONE_PANE_WIDTH;

  const { page, error, reload } = useNotesList({ filter, search, sort, projectId, offset });
  // The open note kept aside follows the list, so it stays current once the list no longer shows it.
  const [followedPage, setFollowedPage] = useState(page);
  if (followedPage !== page) {
    setFollowedPage(page);
    if (page) {
      setLastOpened((last) => {
        const fresh = last && page.notes.find((n) => n.id === last.id);
        return fresh && fresh.version >= last.version ? fresh : last;
      });
    }
  }

  useEffect(() => {
    api.prefsGet().then(
      (prefs) => {
        if (typeof prefs.defaultTime === "string") setDefaultTime(prefs.defaultTime);
      },
      () => undefined,
    );
  }, []);

  // The search follows the box 200 ms after the last keystroke.
  useEffect(() => {
    const wanted = searchBox.trim();
    if (wanted === search) return;
    const timer = setTimeout(() => {
      setSearch(wanted);
      setOffset(0);
    }, SEARCH_WAIT_MS);
    return () => clearTimeout(timer);
  }, [searchBox, search]);

  useEffect(() => {
    if (!notice || notice.tone === "error") return;
    const timer = setTimeout(() => setNotice(null), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);

  const notes = useMemo(() => (page?.notes ?? []).filter((n) => !gone.has(n.id)), [page, gone]);
  const fromPage = selectedId ? notes.find((n) => n.id === selectedId) : undefined;
  const fromLast = lastOpened && lastOpened.id === selectedId ? lastOpened : undefined;
  const openNote = fromPage && (!fromLast || fromPage.version >= fromLast.version) ? fromPage : (fromLast ?? null);

  // A wide window always shows a note when there is one.
  if (!selectedId && !narrow && notes.length > 0) setSelectedId(notes[0].id);

  useEffect(() => {
    const id = focusRow.current;
    if (!id) return;
    focusRow.current = null;
    list.current?.querySelector<HTMLButtonElement>(`[data-id="${CSS.escape(id)}"] .note-row-main`)?.focus();
  });

  const showError = useCallback((failure: unknown) => setNotice({ text: errorText(failure), tone: "error" }), []);

  const run = useCallback(
    <T,>(action: () => Promise<T>, success?: (answer: T) => void) => {
      if (busyRef.current) return;
      busyRef.current = true;
      setBusy(true);
      action()
        .then((answer) => success?.(answer))
        .catch((failure: unknown) => {
          showError(failure);
          reload();
        })
        .finally(() => {
          busyRef.current = false;
          setBusy(false);
        });
    },
    [showError, reload],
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
      setSelectedId(id);
      const record = notes.find((n) => n.id === id);
      if (record) setLastOpened(record);
    },
    [discardPending, notes],
  );

  const newNote = () =>
    run(
      () => api.noteCreate({ title: "", text: "", projectId }),
      (record) => {
        discardPending(record.id);
        pending.current = record.id;
        setFocusTitle(true);
        setFilter("all");
        setSearchBox("");
        setSearch("");
        setOffset(0);
        setLastOpened(record);
        setSelectedId(record.id);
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
        (record) => setLastOpened((last) => (last?.id === record.id ? record : last)),
      ),
    [run],
  );
  const [dialog, confirmDelete] = useConfirmDelete();
  const remove = useCallback(
    (note: NoteRecord) => {
      if (busyRef.current) return;
      confirmDelete(
        noteDeleteRequest(note, new Date(), () =>
          api.noteDelete(note.id).then(
            () => {
              setGone((g) => new Set(g).add(note.id));
              if (pending.current === note.id) pending.current = null;
              setSelectedId((id) => (id === note.id ? null : id));
              setLastOpened((last) => (last?.id === note.id ? null : last));
              setNotice({ text: translate("Note deleted."), tone: "normal" });
            },
            (failure: unknown) => {
              showError(failure);
              reload();
            },
          ),
        ),
      );
    },
    [confirmDelete, showError, reload],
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
      setSearchBox("");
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
      onClick={() => {
        setFilter(value);
        setOffset(0);
      }}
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
                  onChange={(e) => setSearchBox(e.target.value)}
                  onKeyDown={onSearchKey}
                />
                {searchBox ? (
                  <button type="button" className="icon-button" aria-label={translate("Clear search")} onClick={() => setSearchBox("")}>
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
                  onTitleFocused={() => setFocusTitle(false)}
                  run={run}
                  onRecord={(record) => setLastOpened(record)}
                  onTouched={() => {
                    if (pending.current === openNote.id) pending.current = null;
                  }}
                  onClose={() => {
                    discardPending();
                    setSelectedId(null);
                    setLastOpened(null);
                  }}
                  onDuplicate={(record) => {
                    discardPending(record.id);
                    setLastOpened(record);
                    setSelectedId(record.id);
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
