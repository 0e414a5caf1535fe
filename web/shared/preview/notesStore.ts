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
// The Unicode White_Space characters, as the native side cleans with (JavaScript's
// \s differs: it lacks U+0085 and adds U+FEFF).
const WS = "\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000";
const wsRun = new RegExp(`[${WS}]+`, "g");
const wsStart = new RegExp(`^[${WS}]+`);
const wsEnd = new RegExp(`[${WS}]+$`);
const trimWs = (text: string) => text.replace(wsStart, "").replace(wsEnd, "");
// SQLite's lower() and LIKE fold only A to Z.
const asciiLower = (text: string) => text.replace(/[A-Z]/g, (c) => c.toLowerCase());
const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
// UTF-16 order is not code point order; the native side compares bytes of UTF-8,
// which is code point order.
const byCodePoints = (a: string, b: string) => {
  const x = [...a];
  const y = [...b];
  for (let i = 0; i < Math.min(x.length, y.length); i++) {
    if (x[i] !== y[i]) return x[i].codePointAt(0)! - y[i].codePointAt(0)!;
  }
  return x.length - y.length;
};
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
    const title = trimWs(String(input.title ?? "")).replace(wsRun, " ");
    const text = String(input.text ?? "").replace(wsEnd, "").replace(/^[\r\n]+/, "");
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

  // The title, else the first line with words once a list mark and a box are
  // gone, else "Note".
  const reminderTitle = (note: NoteRecord) => {
    const words = note.text
      .split("\n")
      .map((line) =>
        line
          .replace(/\r$/, "")
          .replace(wsStart, "")
          .replace(/^[-*] /, "")
          .replace(/^\[[ xX]\] /, "")
          .replace(wsStart, ""),
      )
      .find((line) => line !== "");
    const title = note.title || words || "Note";
    return [...title].slice(0, TITLE_MAX).join("");
  };

  // The title, or the text without its leading spaces (SQLite's ltrim).
  const sortText = (n: NoteRecord) => asciiLower(n.title !== "" ? n.title : n.text.replace(/^ +/, ""));
  const matches = (n: NoteRecord, search: string) =>
    asciiLower(n.title).includes(search) || asciiLower(n.text).includes(search);
  const checkColor = (color: unknown) => {
    if (!(noteColors as readonly unknown[]).includes(color)) throw "Unknown note color";
  };

  const handlers = {
    notes_list: ({ query }) => {
      const q = (query ?? {}) as Record<string, unknown>;
      const filter = q.filter === "pinned" || q.filter === "sticky" ? q.filter : "all";
      const search = asciiLower(trimWs(String(q.search ?? "")));
      const live = notes.filter((n) => !n.deletedAt);
      let list = live.filter((n) => (filter === "pinned" ? n.pinned : filter === "sticky" ? n.sticky : true));
      if (search) list = list.filter((n) => matches(n, search));
      if (typeof q.projectId === "string") list = list.filter((n) => n.projectId === q.projectId);
      const order =
        q.sort === "title"
          ? (a: NoteRecord, b: NoteRecord) => byCodePoints(sortText(a), sortText(b))
          : q.sort === "created"
            ? (a: NoteRecord, b: NoteRecord) => byText(b.createdAt, a.createdAt)
            : (a: NoteRecord, b: NoteRecord) => byText(b.editedAt, a.editedAt);
      list.sort((a, b) => Number(b.pinned) - Number(a.pinned) || order(a, b) || byText(a.id, b.id));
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
      const chosen = typeof color === "string" ? (color as NoteColor) : isSticky ? "yellow" : "plain";
      // The words, then the colour, then the project, then the room on the screen.
      const words = checkWords({ ...((input ?? {}) as NoteInput), projectId: null });
      checkColor(chosen);
      const fields = { ...words, projectId: checkWords((input ?? {}) as NoteInput).projectId };
      if (isSticky) checkStickyLimit();
      return makeNote(fields, chosen, isSticky);
    },
    note_capture: ({ text }) => {
      const fields = checkWords({ title: "", text });
      if (trimWs(fields.text) === "") throw "text is empty";
      return makeNote(fields, "plain", false);
    },
    note_save: ({ id, version, input }) => {
      const fields = checkWords((input ?? {}) as NoteInput);
      const note = find(id);
      if (version !== note.version) throw "This note changed. Refresh and try again";
      Object.assign(note, fields, { version: note.version + 1, editedAt: new Date().toISOString() });
      services.changed();
      return answer(note);
    },
    // The preview's notes live in this page: nothing is held for the way out.
    note_draft: () => null,
    note_set: ({ id, flags }) => {
      const f = (flags ?? {}) as Record<string, unknown>;
      if (f.color !== undefined && f.color !== null) checkColor(f.color);
      const note = find(id);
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
      const title = note.title ? `${[...note.title].slice(0, 195).join("")} copy` : "";
      const fields = checkWords({ title, text: note.text, projectId: note.projectId });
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
      if (!on && note.title === "" && trimWs(note.text) === "") {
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
