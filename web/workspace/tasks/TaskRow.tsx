import { useEffect, useRef, useState, type FormEvent } from "react";
import { ActionButton, ProjectSelect } from "../controls";
import { Icon, shortDayLabel, translate, type TaskAction, type WorkProject, type WorkTask } from "../../shared";
import { IconButton, ImportantChip, ProjectChip } from "../work";

export const IMPORTANT_LIMIT = 3;
export const TASK_TEXT_LIMIT = 500;

export type TaskRowProps = {
  task: WorkTask;
  /** Shown as a chip only while the list mixes projects. */
  projectName: string | null;
  projects: readonly WorkProject[];
  today: string;
  busy: boolean;
  importantFull: boolean;
  focusRunning: boolean;
  pickable: boolean;
  picked: boolean;
  onPick: (on: boolean) => void;
  editing: boolean;
  onEdit: (on: boolean) => void;
  onSave: (text: string, projectId: string | null) => void;
  onAction: (action: TaskAction) => void;
  onFocus: () => void;
  onDelete: () => void;
};

export function TaskRow(props: TaskRowProps) {
  const { task, busy, today } = props;
  if (props.editing) return <TaskEditRow {...props} />;
  const open = !task.completed;
  const plannedToday = task.plannedFor === today;
  const starLabel = task.priority
    ? translate("Not important")
    : props.importantFull
      ? translate("3 tasks are already important. Unstar one first")
      : translate("Mark as important");
  const chips = [
    task.priority ? <ImportantChip key="star" /> : null,
    props.projectName ? <ProjectChip key="project" name={props.projectName} /> : null,
    open && task.plannedFor ? (
      <span key="day" className={`chip${plannedToday ? " is-today" : ""}`}>
        <Icon name="sun" size={12} />
        {plannedToday ? translate("Today") : shortDayLabel(task.plannedFor)}
      </span>
    ) : null,
  ].filter(Boolean);

  return (
    <li className={`task-row${task.completed ? " is-done" : ""}`}>
      {props.pickable ? (
        <input
          type="checkbox"
          className="task-pick"
          aria-label={translate("Select: {0}", [task.text])}
          checked={props.picked}
          disabled={busy}
          onChange={(e) => props.onPick(e.target.checked)}
        />
      ) : null}
      <button
        type="button"
        className={`task-check${task.completed ? " is-checked" : ""}`}
        aria-label={translate(task.completed ? "Mark not done: {0}" : "Mark done: {0}", [task.text])}
        disabled={busy}
        onClick={() => props.onAction(task.completed ? "reopen" : "complete")}
      >
        {task.completed ? <Icon name="check" size={14} /> : null}
      </button>
      <div className="task-main">
        <span className="task-text">{task.text}</span>
        {chips.length ? <div className="task-chips">{chips}</div> : null}
      </div>
      <div className="task-actions">
        {open && !plannedToday ? (
          <button
            type="button"
            className="small-button"
            title={translate("Add to Today")}
            disabled={busy}
            onClick={() => props.onAction("today")}
          >
            <Icon name="plus" size={14} />
            {translate("Today")}
          </button>
        ) : null}
        {open ? (
          <IconButton
            icon="star"
            label={starLabel}
            pressed={task.priority}
            filled={task.priority}
            disabled={busy || (!task.priority && props.importantFull)}
            onClick={() => props.onAction(task.priority ? "deprioritize" : "prioritize")}
          />
        ) : null}
        {open ? (
          <IconButton
            icon="play"
            label={translate("Focus on this for 25 minutes")}
            disabled={busy || props.focusRunning}
            onClick={props.onFocus}
          />
        ) : null}
        <IconButton icon="pencil" label={translate("Edit")} disabled={busy} onClick={() => props.onEdit(true)} />
        <IconButton icon="trash" label={translate("Delete")} danger disabled={busy} onClick={props.onDelete} />
      </div>
    </li>
  );
}

function TaskEditRow({ task, projects, busy, onEdit, onSave }: TaskRowProps) {
  const [text, setText] = useState(task.text);
  const [projectId, setProjectId] = useState(task.projectId ?? "");
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (text.trim() === "" || busy) return;
    onSave(text, projectId || null);
  };
  return (
    <li className="task-row is-editing">
      <form
        className="task-edit"
        onSubmit={submit}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.stopPropagation();
            onEdit(false);
          }
        }}
      >
        <label className="visually-hidden" htmlFor={`edit-${task.id}`}>
          {translate("Task")}
        </label>
        <input
          id={`edit-${task.id}`}
          ref={field}
          className="field task-edit-field"
          required
          maxLength={TASK_TEXT_LIMIT}
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
        <ProjectSelect projects={projects} value={projectId} onChange={setProjectId} label={translate("Project")} />
        <ActionButton onClick={() => onEdit(false)}>{translate("Cancel")}</ActionButton>
        <ActionButton type="submit" primary disabled={busy || text.trim() === ""}>
          {translate("Save")}
        </ActionButton>
      </form>
    </li>
  );
}
