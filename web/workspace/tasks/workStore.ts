// The All tasks and Projects panel's state in one place, changed only through
// the named changes below.
import { fieldSetter, type PanelActions } from "../../shared/usePanelStore";
import type { WorkTask } from "../../shared";
import { commandLineActions, type CommandLine } from "../work";

/** The task being typed in the add bar, kept as a draft while the page is away. */
export type NewTaskDraft = { text: string; project: string };

export type WorkUndo = { tasks: WorkTask[]; action: "reopen" };

export type WorkState = CommandLine<WorkUndo> & {
  /** The project open (Projects) or filtered on (All tasks); null for all. */
  selected: string | null;
  showDone: boolean;
  offset: number;
  /** The finished tasks ticked for deleting. */
  picked: ReadonlySet<string>;
  newText: string;
  newProject: string;
  /** The task whose edit form is open. */
  editing: string | null;
  /** The open project's new name while it is renamed. */
  renameText: string | null;
  /** The name typed for a new project while its form is open. */
  newProjectName: string | null;
};

const nonePicked: ReadonlySet<string> = new Set();

export function initialWorkState(draft: NewTaskDraft | undefined): WorkState {
  return {
    selected: null,
    showDone: false,
    offset: 0,
    notice: "",
    undo: null,
    error: null,
    picked: nonePicked,
    newText: draft?.text ?? "",
    newProject: draft?.project ?? "",
    editing: null,
    renameText: null,
    newProjectName: null,
  };
}

const set = fieldSetter<WorkState>();

// Another project, list or page shows other tasks: none of them is ticked.
const projectChosen = (s: WorkState, id: string | null): WorkState => ({
  ...s,
  selected: id,
  renameText: null,
  offset: 0,
  picked: nonePicked,
  // An empty add bar follows the project, so the next task goes there.
  newProject: s.newText.trim() === "" ? (id ?? "") : s.newProject,
});

/** Every change of the panel's state, by name. */
export const workActions = {
  ...commandLineActions<WorkState, WorkUndo>(),
  projectChosen,
  /** To do or Done. */
  shown: (s: WorkState, showDone: boolean) => ({ ...s, showDone, offset: 0, picked: nonePicked }),
  paged: (s: WorkState, offset: number) => ({ ...s, offset, picked: nonePicked }),
  picked: (s: WorkState, { id, on }: { id: string; on: boolean }) => {
    const picked = new Set(s.picked);
    if (on) picked.add(id);
    else picked.delete(id);
    return { ...s, picked };
  },
  pickedAll: (s: WorkState, ids: readonly string[]) => ({ ...s, picked: new Set(ids) }),
  pickedDeleted: (s: WorkState, { notice, error }: { notice: string; error: string | null }) => ({
    ...s,
    picked: nonePicked,
    notice,
    error: error ?? s.error,
  }),
  newText: set("newText"),
  newProject: set("newProject"),
  editing: set("editing"),
  renameText: set("renameText"),
  newProjectName: set("newProjectName"),
  /** A task changed from its row: its edit form, if open, closes. */
  taskChanged: (s: WorkState, { id, notice, undo = null }: { id: string; notice: string; undo?: WorkUndo | null }) => ({
    ...s,
    editing: s.editing === id ? null : s.editing,
    notice,
    undo,
  }),
  /**
   * A typed task was added: the To do list shows its first page, where the
   * task is, and a filter on another project follows the task to its own.
   */
  taskAdded: (s: WorkState, { notice, projectId }: { notice: string; projectId: string | null }) => ({
    ...s,
    showDone: false,
    offset: 0,
    picked: nonePicked,
    newText: "",
    notice,
    selected: s.selected !== null && projectId !== s.selected ? projectId : s.selected,
  }),
  projectCreated: (s: WorkState, { id, notice }: { id: string; notice: string }) => ({
    ...projectChosen({ ...s, newProjectName: null }, id),
    notice,
  }),
  projectRenamed: (s: WorkState, notice: string) => ({ ...s, renameText: null, notice }),
  /** The add bar no longer offers a deleted project. */
  projectDeleted: (s: WorkState, { id, notice }: { id: string; notice: string }) => ({
    ...s,
    selected: null,
    offset: 0,
    newProject: s.newProject === id ? "" : s.newProject,
    notice,
  }),
} satisfies PanelActions<WorkState>;
