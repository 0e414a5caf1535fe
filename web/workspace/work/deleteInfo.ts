import { shortDayLabel, translate, type WorkTask } from "../../shared";
import { backupNotice, type DeleteRequest } from "../../shared/confirmDelete";
import { taskWord } from "./words";

export const BACKUP_NOTICE = backupNotice;

function statusLine(task: WorkTask, today: string): string {
  const when = (day: string) => (day === today ? translate("today") : translate("on {0}", [shortDayLabel(day)]));
  if (task.completed) return task.completedOn ? translate("Finished {0}.", [when(task.completedOn)]) : translate("Finished.");
  if (task.plannedFor) {
    const day = task.plannedFor === today ? translate("today") : shortDayLabel(task.plannedFor);
    return translate("Not done yet. Planned for {0}.", [day]);
  }
  return translate("Not done yet.");
}

/** What the delete confirmation says about one task. */
export function taskDeleteRequest(
  task: WorkTask,
  today: string,
  projectName: string | null | undefined,
  onConfirm: () => Promise<unknown>,
): DeleteRequest {
  const details = [statusLine(task, today)];
  if (task.projectId && projectName) details.push(translate("Project: {0}.", [projectName]));
  if (task.priority) details.push(translate("Marked as important."));
  details.push(translate(BACKUP_NOTICE));
  return { title: translate("Delete this task?"), what: task.text, details, onConfirm };
}

/** What the delete confirmation says about several tasks: the first five by name. */
export function tasksDeleteRequest(tasks: readonly WorkTask[], onConfirm: () => Promise<unknown>): DeleteRequest {
  const count = tasks.length;
  return {
    title: translate("Delete {0} {1}?", [count, taskWord(count)]),
    what: tasks.slice(0, 5).map((t) => t.text),
    more: Math.max(0, count - 5),
    details: [translate(BACKUP_NOTICE)],
    confirmLabel: translate("Delete {0}", [count]),
    onConfirm,
  };
}
