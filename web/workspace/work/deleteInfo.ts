import { shortDayLabel, translate, type WorkProject, type WorkTask } from "../../shared";
import { backupNotice, type DeleteRequest } from "../../shared/confirmDelete";
import { projectNote } from "./projectNote";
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

/** What the delete confirmation says about a project and its tasks. */
export function projectDeleteRequest(project: WorkProject, onConfirm: () => Promise<unknown>): DeleteRequest {
  const count = project.openTasks + project.doneTasks;
  const details = [
    count > 0
      ? translate("Its {0} {1} in All tasks, without a project.", [count, translate(count === 1 ? "task stays" : "tasks stay")])
      : translate("It has no tasks."),
  ];
  if (projectNote(project).trim() !== "") details.push(translate("Its note is deleted with it."));
  details.push(translate("Daily backups on this laptop keep an older copy for up to 7 days."));
  return {
    title: translate("Delete this project?"),
    what: project.name,
    details,
    confirmLabel: translate("Delete project"),
    onConfirm,
  };
}
