// Notes and sticky notes as their commands answer them.
import type { NoteColor } from "../helpers";

export type { NoteColor };

/** A note as every note command answers it. */
export type NoteRecord = {
  id: string;
  title: string;
  text: string;
  color: NoteColor;
  pinned: boolean;
  projectId: string | null;
  reminderId: string | null;
  /** The linked reminder's next time, "YYYY-MM-DDTHH:MM". */
  reminderDue: string | null;
  sticky: boolean;
  stickyOnTop: boolean;
  stickyCollapsed: boolean;
  version: number;
  createdAt: string;
  editedAt: string;
  deletedAt: string | null;
};

/** The words of a note (`note_create`, `note_save`); no other keys are accepted. */
export type NoteInput = { title: string; text: string; projectId?: string | null };

/** Settings of `note_set`; a key left out or null stays as it is. */
export type NoteFlags = { pinned?: boolean | null; color?: NoteColor | null; onTop?: boolean | null; collapsed?: boolean | null };

export type NoteFilter = "all" | "pinned" | "sticky";
export type NoteSort = "edited" | "created" | "title";

/** The notes list's question (`notes_list`); every key may be left out. */
export type NoteQuery = {
  filter?: NoteFilter;
  search?: string | null;
  sort?: NoteSort;
  projectId?: string | null;
  offset?: number;
};

export type NoteCounts = { all: number; pinned: number; sticky: number };

/** A project as the notes page offers it. */
export type NoteProject = { id: string; name: string };

/** One page of the notes list (`notes_list`). */
export type NotesPage = {
  notes: NoteRecord[];
  total: number;
  offset: number;
  pageSize: number;
  counts: NoteCounts;
  projects: NoteProject[];
};
