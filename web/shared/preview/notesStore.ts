// Notes of the browser preview, kept in memory.
import { noteColors, type NoteColor } from "../helpers";
import type { NoteProject, NoteRecord } from "../records";
import type { Handlers } from "./types";

export type { NoteRecord };

export type NotesServices = {
  changed(): void;
  projects(): NoteProject[];
  openSticky(id: string): void;
  closeSticky(id: string): void;
  /** Fails, like creating the reminder would, when the due time cannot be used. */
  checkDue(due: string): void;
  remind(text: string, due: string): string;
  cancelReminder(id: string): void;
  reminderDue(id: string): string | null;
};

export const NOTES_PAGE_SIZE = 60;
export const STICKY_LIMIT = 8;
const TITLE_MAX = 200;
const TEXT_MAX = 20_000;

const codePoints = (text: string) => [...text].length;
const isoMinutesAgo = (minutes: number) => new Date(Date.now() - minutes * 60_000).toISOString();

function seedNotes(): NoteRecord[] {
  const seed = (id: string, title: string, color: NoteColor, pinned: boolean, created: number, edited: number, text: string): NoteRecord => ({
    id,
    title,
    text,
    color,
    pinned,
    projectId: null,
    reminderId: null,
    reminderDue: null,
    sticky: false,
    stickyOnTop: true,
    stickyCollapsed: false,
    version: 1,
    createdAt: isoMinutesAgo(created),
    editedAt: isoMinutesAgo(edited),
    deletedAt: null,
  });
  return [
    seed("preview-note-1", "Weekly team sync", "sky", true, 3000, 25,
      "Agenda\n- [x] Last week’s numbers\n- [ ] Hiring update\n- [ ] Q4 roadmap\n\nDecisions\n- Ship the beta on the 20th\n- Meera writes the launch post"),
    seed("preview-note-2", "", "yellow", false, 200, 90, "Call the bank about the card limit\nRef no. is on the last statement"),
    seed("preview-note-3", "Ideas for the website", "violet", false, 9000, 4000,
      "1. Short demo video on the home page\n2. Customer quotes\n3. Pricing FAQ"),
  ];
}

type NoteInput = { title?: unknown; text?: unknown; projectId?: unknown };

export function createNotesStore(services: NotesServices) {
  let notes = seedNotes();
  let counter = 0;

  const answer = (note: NoteRecord): NoteRecord => ({
    ...note,
    reminderDue: note.reminderId ? services.reminderDue(note.reminderId) : null,
  });
  const find = (id: unknown): NoteRecord => {
    const note = notes.find((n) => n.id === id);
    if (!note) throw "not found";
    return note;
  };
  const stickyCount = () => notes.filter((n) => n.sticky && !n.deletedAt).length;
  const checkStickyLimit = () => {
    if (stickyCount() >= STICKY_LIMIT) throw "Up to 8 sticky notes fit on the screen. Take one off first";
  };
  const newId = () => `preview-new-${Date.now().toString(16)}-${++counter}`;

  function checkWords(input: NoteInput): { title: string; text: string; projectId: string | null } {
    const title = String(input.title ?? "").replace(/\s+/g, " ").trim();
    const text = String(input.text ?? "").replace(/^[\r\n]+/, "").replace(/\s+$/, "");
    const projectId = typeof input.projectId === "string" ? input.projectId : null;
    if (codePoints(title) > TITLE_MAX) throw "The title is too long";
    if (codePoints(text) > TEXT_MAX) throw "The note is too long";
    if (projectId !== null && !services.projects().some((p) => p.id === projectId)) throw "That project no longer exists";
    return { title, text, projectId };
  }

  function makeNote(fields: { title: string; text: string; projectId: string | null }, color: NoteColor, sticky: boolean): NoteRecord {
    const now = new Date().toISOString();
    const note: NoteRecord = {
      id: newId(),
      ...fields,
      color,
      pinned: false,
      reminderId: null,
      reminderDue: null,
      sticky,
      stickyOnTop: true,
      stickyCollapsed: false,
      version: 1,
      createdAt: now,
      editedAt: now,
      deletedAt: null,
    };
    notes.push(note);
    if (sticky) services.openSticky(note.id);
    services.changed();
    return answer(note);
  }

  function remove(note: NoteRecord) {
    notes = notes.filter((n) => n !== note);
    services.closeSticky(note.id);
    services.changed();
  }

  const reminderTitle = (note: NoteRecord) => {
    const line = note.text.split("\n").find((l) => l.trim() !== "");
    const title = note.title || line?.trim() || "Note";
    return [...title].slice(0, TITLE_MAX).join("");
  };

  const sortText = (n: NoteRecord) => (n.title || n.text.trimStart()).toLowerCase();

  const handlers = {
    notes_list: ({ query }) => {
      const q = (query ?? {}) as Record<string, unknown>;
      const filter = q.filter === "pinned" || q.filter === "sticky" ? q.filter : "all";
      const search = String(q.search ?? "").trim().toLowerCase();
      const live = notes.filter((n) => !n.deletedAt);
      let list = live.filter((n) => (filter === "pinned" ? n.pinned : filter === "sticky" ? n.sticky : true));
      if (search) list = list.filter((n) => `${n.title}\n${n.text}`.toLowerCase().includes(search));
      if (typeof q.projectId === "string") list = list.filter((n) => n.projectId === q.projectId);
      const order =
        q.sort === "title"
          ? (a: NoteRecord, b: NoteRecord) => sortText(a).localeCompare(sortText(b))
          : q.sort === "created"
            ? (a: NoteRecord, b: NoteRecord) => b.createdAt.localeCompare(a.createdAt)
            : (a: NoteRecord, b: NoteRecord) => b.editedAt.localeCompare(a.editedAt);
      list.sort((a, b) => Number(b.pinned) - Number(a.pinned) || order(a, b));
      const lastPage = list.length === 0 ? 0 : Math.floor((list.length - 1) / NOTES_PAGE_SIZE) * NOTES_PAGE_SIZE;
      const asked = Math.max(0, Math.floor(Number(q.offset ?? 0) / NOTES_PAGE_SIZE) * NOTES_PAGE_SIZE || 0);
      const offset = Math.min(asked, lastPage);
      return {
        notes: list.slice(offset, offset + NOTES_PAGE_SIZE).map(answer),
        total: list.length,
        offset,
        pageSize: NOTES_PAGE_SIZE,
        counts: { all: live.length, pinned: live.filter((n) => n.pinned).length, sticky: live.filter((n) => n.sticky).length },
        projects: services.projects(),
      };
    },
    note_get: ({ id }) => answer(find(id)),
    note_create: ({ input, color, sticky }) => {
      const isSticky = sticky === true;
      const fields = checkWords((input ?? {}) as NoteInput);
      if (isSticky) checkStickyLimit();
      const chosen = typeof color === "string" ? (color as NoteColor) : isSticky ? "yellow" : "plain";
      return makeNote(fields, chosen, isSticky);
    },
    note_capture: ({ text }) => {
      if (String(text ?? "").trim() === "") throw "text is empty";
      return makeNote(checkWords({ title: "", text }), "plain", false);
    },
    note_save: ({ id, version, input }) => {
      const note = find(id);
      const fields = checkWords((input ?? {}) as NoteInput);
      if (version !== note.version) throw "This note changed. Refresh and try again";
      Object.assign(note, fields, { version: note.version + 1, editedAt: new Date().toISOString() });
      services.changed();
      return answer(note);
    },
    note_set: ({ id, flags }) => {
      const note = find(id);
      const f = (flags ?? {}) as Record<string, unknown>;
      if (f.color !== undefined && !(noteColors as readonly unknown[]).includes(f.color)) throw "Unknown note color";
      if (typeof f.pinned === "boolean") note.pinned = f.pinned;
      if (typeof f.color === "string") note.color = f.color as NoteColor;
      if (typeof f.onTop === "boolean") note.stickyOnTop = f.onTop;
      if (typeof f.collapsed === "boolean") note.stickyCollapsed = f.collapsed;
      services.changed();
      return answer(note);
    },
    note_link: ({ id, reminderId }) => {
      const note = find(id);
      note.reminderId = typeof reminderId === "string" ? reminderId : null;
      services.changed();
      return answer(note);
    },
    note_delete: ({ id }) => {
      remove(find(id));
    },
    note_duplicate: ({ id }) => {
      const note = find(id);
      const fields = checkWords({ title: note.title ? `${note.title} copy` : "", text: note.text, projectId: note.projectId });
      return makeNote(fields, note.color, false);
    },
    note_remind: ({ id, due }) => {
      const note = find(id);
      // The new time is checked first, so a time in the past leaves the old reminder in place.
      services.checkDue(String(due));
      if (note.reminderId && services.reminderDue(note.reminderId) !== null) services.cancelReminder(note.reminderId);
      note.reminderId = services.remind(reminderTitle(note), String(due));
      services.changed();
      return answer(note);
    },
    note_unremind: ({ id }) => {
      const note = find(id);
      if (note.reminderId && services.reminderDue(note.reminderId) !== null) services.cancelReminder(note.reminderId);
      note.reminderId = null;
      services.changed();
      return answer(note);
    },
    note_sticky: ({ id, on }) => {
      const note = find(id);
      if (!on && note.title === "" && note.text.trim() === "") {
        remove(note);
        // As the native side answers: no note any more.
        return null;
      }
      if (on && !note.sticky) checkStickyLimit();
      note.sticky = on === true;
      if (!note.sticky) note.stickyCollapsed = false;
      if (note.sticky) services.openSticky(note.id);
      else services.closeSticky(note.id);
      services.changed();
      return answer(note);
    },
    note_sticky_new: () => {
      checkStickyLimit();
      return makeNote({ title: "", text: "", projectId: null }, "yellow", true);
    },
    note_sticky_place: () => undefined,
  } satisfies Handlers;

  return {
    handlers,
    reset() {
      for (const note of notes) services.closeSticky(note.id);
      notes = [];
    },
  };
}
