// The Notes panel's state in one place, changed only through the named
// changes below.
import { fieldSetter, type PanelActions } from "../../shared/usePanelStore";
import type { NoteFilter, NoteRecord, NoteSort, NotesPage } from "../../shared";
import type { Notice } from "./NoteEditor";

export type NotesState = {
  filter: NoteFilter;
  /** What the search box holds; `search` follows it once the typing pauses. */
  searchBox: string;
  search: string;
  sort: NoteSort;
  /** The project the list is filtered on; null for all. */
  projectId: string | null;
  offset: number;
  selectedId: string | null;
  /** The note last opened, kept aside so that it stays open when the list no longer shows it. */
  lastOpened: NoteRecord | null;
  /** The list page `lastOpened` was last brought up to date with. */
  followedPage: NotesPage | null;
  notice: Notice | null;
  busy: boolean;
  /** The reminder time offered first, from the settings. */
  defaultTime: string;
  /** The editor puts the focus on the title of the note it opens. */
  focusTitle: boolean;
  /** Notes deleted here, left out of the list before its reload comes. */
  gone: ReadonlySet<string>;
};

export function initialNotesState(): NotesState {
  return {
    filter: "all",
    searchBox: "",
    search: "",
    sort: "edited",
    projectId: null,
    offset: 0,
    selectedId: null,
    lastOpened: null,
    followedPage: null,
    notice: null,
    busy: false,
    defaultTime: "09:00",
    focusTitle: false,
    gone: new Set(),
  };
}

const set = fieldSetter<NotesState>();

/** A note opened; the list's copy, where there is one, is kept aside. */
const opened = (s: NotesState, { id, record }: { id: string; record?: NoteRecord }): NotesState => ({
  ...s,
  selectedId: id,
  lastOpened: record ?? s.lastOpened,
});

/** Every change of the panel's state, by name. */
export const notesActions = {
  filter: (s: NotesState, filter: NoteFilter) => ({ ...s, filter, offset: 0 }),
  searchBox: set("searchBox"),
  /** The search box has settled: the list asks again from its first page. */
  searched: (s: NotesState, search: string) => ({ ...s, search, offset: 0 }),
  sort: set("sort"),
  projectId: set("projectId"),
  offset: set("offset"),
  selected: set("selectedId"),
  opened,
  closed: (s: NotesState) => ({ ...s, selectedId: null, lastOpened: null }),
  /** A record the editor holds now. */
  recorded: (s: NotesState, record: NoteRecord) => ({ ...s, lastOpened: record }),
  /** A record changed from the list: the note kept aside follows it when it is that note. */
  listRecord: (s: NotesState, record: NoteRecord) => (s.lastOpened?.id === record.id ? { ...s, lastOpened: record } : s),
  /** A new list page: the note kept aside takes the page's copy when that is as new. */
  pageArrived: (s: NotesState, page: NotesPage | null) => {
    const last = s.lastOpened;
    const fresh = page && last ? page.notes.find((n) => n.id === last.id) : undefined;
    return { ...s, followedPage: page, lastOpened: fresh && last && fresh.version >= last.version ? fresh : last };
  },
  /** A new note opens alone in the whole list, its title ready for typing. */
  noteCreated: (s: NotesState, record: NoteRecord) => ({
    ...s,
    focusTitle: true,
    filter: "all" as const,
    searchBox: "",
    search: "",
    offset: 0,
    lastOpened: record,
    selectedId: record.id,
  }),
  noteDeleted: (s: NotesState, { id, notice }: { id: string; notice: Notice }) => ({
    ...s,
    gone: new Set(s.gone).add(id),
    selectedId: s.selectedId === id ? null : s.selectedId,
    lastOpened: s.lastOpened?.id === id ? null : s.lastOpened,
    notice,
  }),
  notice: set("notice"),
  busy: set("busy"),
  defaultTime: set("defaultTime"),
  focusTitle: set("focusTitle"),
} satisfies PanelActions<NotesState>;
