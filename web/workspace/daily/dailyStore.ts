// The Today and End of day panel's state in one place, changed only through
// the named changes below.
import { fieldSetter, type PanelActions } from "../../shared/usePanelStore";
import type { TaskAction, WorkTask } from "../../shared";
import { commandLineActions, type CommandLine } from "../work";

/** The task being typed on Today, kept as a draft while the page is away. */
export type TodayDraft = { text: string; project: string };

export type DailyUndo = { task: WorkTask; action: TaskAction };

export type DailyState = CommandLine<DailyUndo> & {
  /** Where the today list and the leftover list are paged to. */
  offsets: { today: number; pending: number };
  /** The minute the page is drawn for: taken at each new day and as the user comes back. */
  minute: number;
  newText: string;
  newProject: string;
};

export function initialDailyState(draft: TodayDraft | undefined, minute: number): DailyState {
  return {
    offsets: { today: 0, pending: 0 },
    minute,
    notice: "",
    undo: null,
    error: null,
    newText: draft?.text ?? "",
    newProject: draft?.project ?? "",
  };
}

const set = fieldSetter<DailyState>();

/** Every change of the panel's state, by name. */
export const dailyActions = {
  ...commandLineActions<DailyState, DailyUndo>(),
  paged: (s: DailyState, { which, at }: { which: keyof DailyState["offsets"]; at: number }) => ({ ...s, offsets: { ...s.offsets, [which]: at } }),
  minute: set("minute"),
  newText: set("newText"),
  newProject: set("newProject"),
  /** The typed task is on today: the field empties and the list shows its first page, where the task is. */
  taskAdded: (s: DailyState, notice: string) => ({ ...s, newText: "", offsets: { ...s.offsets, today: 0 }, notice }),
} satisfies PanelActions<DailyState>;
