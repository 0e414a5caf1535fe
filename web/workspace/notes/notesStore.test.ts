import { describe, expect, it } from "vitest";
import type { NoteRecord, NotesPage } from "../../shared";
import { applyAction } from "../../shared/usePanelStore";
import { initialNotesState, notesActions, type NotesState } from "./notesStore";

const start = (over: Partial<NotesState> = {}): NotesState => ({ ...initialNotesState(), ...over });
const apply = applyAction as (a: typeof notesActions, s: NotesState, t: keyof typeof notesActions, p?: unknown) => NotesState;
const note = (id: string, version: number, title = id) => ({ id, version, title, text: "" }) as NoteRecord;
const page = (...notes: NoteRecord[]) => ({ notes, total: notes.length, offset: 0, pageSize: 60, counts: { all: notes.length, pinned: 0, sticky: 0 }, projects: [] }) as NotesPage;
const deleted = { text: "Note deleted.", tone: "normal" as const };

describe("the Notes panel's store", () => {
  // Each row: the state before, one change, and what must hold after.
  const cases: Array<{ name: string; from: Partial<NotesState>; type: keyof typeof notesActions; payload?: unknown; after: Partial<NotesState> }> = [
    { name: "the open note takes the list's newer copy", from: { lastOpened: note("n1", 2) }, type: "pageArrived", payload: page(note("n1", 3, "new")), after: { lastOpened: note("n1", 3, "new") } },
    { name: "the open note keeps its own copy over an older one", from: { lastOpened: note("n1", 4, "mine") }, type: "pageArrived", payload: page(note("n1", 3)), after: { lastOpened: note("n1", 4, "mine") } },
    { name: "the open note stays when the list no longer shows it", from: { lastOpened: note("n1", 2) }, type: "pageArrived", payload: page(note("n2", 1)), after: { lastOpened: note("n1", 2) } },
    { name: "a note opened from outside the list keeps the one kept aside", from: { lastOpened: note("n1", 2) }, type: "opened", payload: { id: "n1" }, after: { selectedId: "n1", lastOpened: note("n1", 2) } },
    { name: "another tab shows its first page", from: { offset: 60 }, type: "filter", payload: "sticky", after: { filter: "sticky", offset: 0 } },
    { name: "a settled search shows its first page", from: { offset: 60, searchBox: "plan" }, type: "searched", payload: "plan", after: { search: "plan", offset: 0 } },
    { name: "a pin from the list reaches the open note", from: { lastOpened: note("n1", 2) }, type: "listRecord", payload: note("n1", 3), after: { lastOpened: note("n1", 3) } },
    { name: "a pin of another note leaves the open one", from: { lastOpened: note("n1", 2) }, type: "listRecord", payload: note("n2", 3), after: { lastOpened: note("n1", 2) } },
    {
      name: "a new note opens in the whole list with its title to type",
      from: { filter: "sticky", searchBox: "plan", search: "plan", offset: 60 },
      type: "noteCreated",
      payload: note("n9", 1, ""),
      after: { filter: "all", searchBox: "", search: "", offset: 0, selectedId: "n9", lastOpened: note("n9", 1, ""), focusTitle: true },
    },
    {
      name: "the open note deleted closes",
      from: { selectedId: "n1", lastOpened: note("n1", 2), gone: new Set(["n0"]) },
      type: "noteDeleted",
      payload: { id: "n1", notice: deleted },
      after: { selectedId: null, lastOpened: null, gone: new Set(["n0", "n1"]), notice: deleted },
    },
    { name: "another note deleted leaves the open one", from: { selectedId: "n2", lastOpened: note("n2", 1) }, type: "noteDeleted", payload: { id: "n1", notice: deleted }, after: { selectedId: "n2", lastOpened: note("n2", 1) } },
  ];
  it.each(cases)("$name", ({ from, type, payload, after }) => {
    expect(apply(notesActions, start(from), type, payload)).toMatchObject(after);
  });
});
