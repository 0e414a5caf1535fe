// All tasks and Projects: one page in two modes, made anew for each.
import { useEffect, useRef, type FormEvent, type ReactNode } from "react";
import { ActionButton, ErrorRow, ProjectSelect, WorkspacePage } from "../controls";
import {
  api,
  businessDayKey,
  errorText,
  Icon,
  translate,
  type TaskAction,
  type WorkProject,
  type WorkSnapshot,
  type WorkTask,
} from "../../shared";
import { useDrafts } from "../frame/DraftsProvider";
import { useConfirmDelete } from "../../shared/confirmDelete";
import { usePanelStore } from "../../shared/usePanelStore";
import {
  commandRunner,
  composed,
  focusEndText,
  NoticeLine,
  Pager,
  ProgressLine,
  projectDeleteRequest,
  projectNote,
  projectTone,
  taskDeleteRequest,
  tasksDeleteRequest,
  taskWord,
  useSyncBusy,
  useWorkSnapshot,
} from "../work";
import { IMPORTANT_LIMIT, TASK_TEXT_LIMIT, TaskRow } from "./TaskRow";
import { ProjectNotes } from "./ProjectNotes";
import { initialWorkState, workActions, type NewTaskDraft, type WorkUndo } from "./workStore";
import "./tasks.css";

export type WorkMode = "tasks" | "projects";

const LIBRARY_DRAFT = "library-task";
const NAME_LIMIT = 100;
const FOCUS_MINUTES = 25;

const actionNotices: Partial<Record<TaskAction, string>> = {
  complete: "Task done. Nice one.",
  reopen: "Task updated.",
  today: "Added to Today.",
  prioritize: "Marked as important.",
  deprioritize: "No longer marked important.",
  delete: "Task deleted.",
};

export function WorkPanel({ mode }: { mode: WorkMode }) {
  const drafts = useDrafts();
  const [state, dispatch] = usePanelStore(workActions, () => initialWorkState(drafts.get(LIBRARY_DRAFT) as NewTaskDraft | undefined));
  const { selected, showDone, offset, error, notice, undo, picked, newText, newProject, editing, renameText, newProjectName } = state;
  const [busy, runBusy] = useSyncBusy();
  const [confirmElement, confirmDelete] = useConfirmDelete();
  const snapshot = useWorkSnapshot(selected, showDone, offset);
  const data = snapshot.data;
  const today = businessDayKey();

  useEffect(() => {
    if (newText === "") drafts.delete(LIBRARY_DRAFT);
    else drafts.set(LIBRARY_DRAFT, { text: newText, project: newProject } satisfies NewTaskDraft);
  }, [drafts, newText, newProject]);

  const openProject = data?.projects.find((p) => p.id === selected) ?? null;
  const importantFull = (data?.priorities.length ?? 0) >= IMPORTANT_LIMIT;
  const projectName = (id: string | null) => (id ? (data?.projects.find((p) => p.id === id)?.name ?? null) : null);

  const runCommand = commandRunner(runBusy, dispatch, snapshot.refresh);

  const chooseProject = (id: string | null) => dispatch("projectChosen", id);

  const taskAction = (task: WorkTask, action: TaskAction) =>
    runCommand(
      () => api.workTaskAction(task.id, task.version, action),
      (answer) =>
        dispatch("taskChanged", {
          id: task.id,
          notice: translate(actionNotices[action] ?? "Task updated."),
          undo: action === "complete" ? { tasks: [answer], action: "reopen" } : null,
        }),
    );

  const runUndo = (held: WorkUndo) =>
    runCommand(
      async () => {
        for (const task of [...held.tasks].reverse()) await api.workTaskAction(task.id, task.version, held.action);
      },
      () => dispatch("told", { notice: translate("Task reopened.") }),
    );

  const deleteTask = (task: WorkTask) =>
    confirmDelete(taskDeleteRequest(task, today, projectName(task.projectId), () => taskAction(task, "delete")));

  const deletePicked = (tasks: WorkTask[]) =>
    confirmDelete(
      tasksDeleteRequest(tasks, () =>
        runCommand(
          async () => {
            let deleted = 0;
            for (const task of tasks) {
              try {
                await api.workTaskAction(task.id, task.version, "delete");
                deleted += 1;
              } catch (failure) {
                // The first failure is an ordinary one; a later one keeps what was already deleted.
                if (deleted === 0) throw failure;
                return { deleted, failure };
              }
            }
            return { deleted, failure: null as unknown };
          },
          ({ deleted, failure }) => {
            dispatch("pickedDeleted", {
              notice: composed(() => translate("{0} {1} deleted.", [deleted, taskWord(deleted)])),
              error: failure !== null ? errorText(failure) : null,
            });
            if (failure !== null) void snapshot.refresh();
          },
        ),
      ),
    );

  const addTask = (event: FormEvent) => {
    event.preventDefault();
    const text = newText;
    if (text.trim() === "" || !data) return;
    const target = openProject;
    void runCommand(
      () => api.workTaskCreate({ text, projectId: target ? target.id : newProject || null, priority: false }),
      (task) => {
        drafts.delete(LIBRARY_DRAFT);
        dispatch("taskAdded", {
          notice: target ? translate("Task added to {0}.", [target.name]) : translate("Task added. Press + Today when you want to do it."),
          projectId: task.projectId,
        });
      },
    );
  };

  const focus = data?.focus ?? null;
  const focusBanner = focus ? (
    <div className="focus-banner">
      <Icon name="target" size={18} />
      <div className="focus-banner-text">
        <strong>{data?.focusTask?.text ?? translate("Focus is running")}</strong>
        <span>
          {focus.plannedMinutes}
          {translate("-minute focus · ends at")} {focusEndText(focus)}
        </span>
      </div>
      <ActionButton
        disabled={busy}
        onClick={() => void runCommand(() => api.focusStop(), () => dispatch("told", { notice: translate("Focus stopped. Your task stays open.") }))}
      >
        {translate("Stop focus")}
      </ActionButton>
    </div>
  ) : null;

  const addBar = (
    <form className="add-bar" onSubmit={addTask}>
      <Icon name="plus" size={18} />
      <label className="visually-hidden" htmlFor={`new-task-${mode}`}>
        {translate("New task")}
      </label>
      <input
        id={`new-task-${mode}`}
        className="field add-field"
        required
        maxLength={TASK_TEXT_LIMIT}
        disabled={busy || !data}
        placeholder={
          openProject ? translate("Add a task to {0}…", [openProject.name]) : translate("Add a task, e.g. Prepare the client proposal")
        }
        value={newText}
        onChange={(e) => dispatch("newText", e.target.value)}
      />
      {openProject ? null : (
        <ProjectSelect
          projects={data?.projects}
          value={newProject}
          onChange={(id) => dispatch("newProject", id)}
          disabled={busy}
          label={translate("Project for the new task")}
        />
      )}
      <ActionButton type="submit" primary disabled={busy || !data || newText.trim() === ""}>
        {translate("Add task")}
      </ActionButton>
    </form>
  );

  // Called as a function, not mounted as a component of its own: a component made
  // anew on every render would lose the focus of an open edit form.
  const tasksCard = tasksCardView();
  function tasksCardView() {
    const tasks = data?.tasks ?? [];
    const allPicked = tasks.length > 0 && tasks.every((t) => picked.has(t.id));
    const somePicked = tasks.some((t) => picked.has(t.id));
    const pickedTasks = tasks.filter((t) => picked.has(t.id));
    const setShow = (done: boolean) => dispatch("shown", done);
    let list: ReactNode;
    if (!data) {
      list = <p className="empty-row">{snapshot.error ? translate("Tasks could not be loaded.") : translate("Loading tasks…")}</p>;
    } else if (tasks.length === 0) {
      list = (
        <p className="empty-row">
          {showDone
            ? translate("Finished tasks show up here.")
            : selected
              ? translate("No tasks yet. Add the first small step above.")
              : translate("Nothing here yet. Add a task above.")}
        </p>
      );
    } else {
      list = (
        <ul className="task-list">
          {tasks.map((task) => (
            <TaskRow
              key={task.id}
              task={task}
              projectName={selected ? null : projectName(task.projectId)}
              projects={data.projects}
              today={today}
              busy={busy}
              importantFull={importantFull}
              focusRunning={focus !== null}
              pickable={showDone}
              picked={picked.has(task.id)}
              onPick={(on) => dispatch("picked", { id: task.id, on })}
              editing={editing === task.id}
              onEdit={(on) => dispatch("editing", on ? task.id : null)}
              onSave={(text, projectId) =>
                void runCommand(
                  () => api.workTaskUpdate(task.id, task.version, { text, projectId, priority: task.priority }),
                  () => {
                    dispatch("editing", null);
                    dispatch("told", { notice: translate("Task updated.") });
                  },
                )
              }
              onAction={(action) => void taskAction(task, action)}
              onFocus={() =>
                void runCommand(
                  () => api.workFocusStart(task.id, FOCUS_MINUTES),
                  () => dispatch("told", { notice: translate("25-minute focus started. Mark the task done when you finish.") }),
                )
              }
              onDelete={() => deleteTask(task)}
            />
          ))}
        </ul>
      );
    }
    return (
      <section className="work-card tasks-card">
        <div className="tasks-toolbar">
          <h2 className="card-title">
            {translate("Tasks")}
            {data ? <span className="count-badge">{data.total}</span> : null}
          </h2>
          <div className="segmented" role="group" aria-label={translate("Show")}>
            <button type="button" aria-pressed={!showDone} disabled={busy} onClick={() => setShow(false)}>
              {translate("To do")}
            </button>
            <button type="button" aria-pressed={showDone} disabled={busy} onClick={() => setShow(true)}>
              {translate("Done")}
            </button>
          </div>
        </div>
        {showDone && tasks.length > 0 && data ? (
          <div className="selection-bar">
            <label className="select-all">
              <MixedBox
                checked={allPicked}
                mixed={somePicked && !allPicked}
                disabled={busy}
                onChange={(on) => dispatch("pickedAll", on ? tasks.map((t) => t.id) : [])}
              />
              {tasks.length >= data.total ? translate("Select all") : translate("Select all {0} on this page", [tasks.length])}
            </label>
            {pickedTasks.length > 0 ? (
              <ActionButton danger disabled={busy} onClick={() => deletePicked(pickedTasks)}>
                <Icon name="trash" size={14} />
                {translate("Delete")} {pickedTasks.length}
              </ActionButton>
            ) : null}
          </div>
        ) : null}
        {list}
        {data ? (
          <Pager
            offset={data.offset}
            shown={tasks.length}
            total={data.total}
            pageSize={data.pageSize}
            busy={busy}
            onMove={(at) => dispatch("paged", at)}
          />
        ) : null}
      </section>
    );
  }

  const body =
    mode === "tasks" ? (
      <>
        {addBar}
        {data && data.projects.length > 0 ? (
          <div className="project-chips" role="group" aria-label={translate("Filter by project")}>
            <button type="button" className="pill-button" aria-pressed={selected === null} disabled={busy} onClick={() => chooseProject(null)}>
              {translate("All")}
            </button>
            {data.projects.map((p) => (
              <button
                key={p.id}
                type="button"
                className="pill-button"
                aria-pressed={selected === p.id}
                disabled={busy}
                onClick={() => chooseProject(p.id)}
              >
                <span className={`tone-dot tone-${projectTone(data.projects, p.id)}`} />
                {p.name}
              </button>
            ))}
          </div>
        ) : null}
        {tasksCard}
      </>
    ) : (
      <ProjectsBody
        data={data}
        openProject={openProject}
        busy={busy}
        newProjectName={newProjectName}
        setNewProjectName={(name) => dispatch("newProjectName", name)}
        renameText={renameText}
        setRenameText={(name) => dispatch("renameText", name)}
        chooseProject={chooseProject}
        addBar={addBar}
        tasksCard={tasksCard}
        create={(name) =>
          void runCommand(
            () => api.workProjectCreate(name),
            (project) => dispatch("projectCreated", { id: project.id, notice: translate("Project created. Add its first task.") }),
          )
        }
        rename={(project, name) =>
          void runCommand(
            () => api.workProjectUpdate(project.id, project.version, { name, checkpoint: project.checkpoint, nextStep: project.nextStep }),
            () => dispatch("projectRenamed", translate("Project renamed.")),
          )
        }
        remove={(project) =>
          confirmDelete(
            projectDeleteRequest(project, () =>
              runCommand(
                () => api.workProjectDelete(project.id, project.version),
                () => dispatch("projectDeleted", { id: project.id, notice: translate("Project deleted. Its tasks are kept in All tasks.") }),
              ),
            ),
          )
        }
      />
    );

  const lines = (
    <>
      <ErrorRow error={error ?? snapshot.error} retry={() => void snapshot.refresh()} />
      <NoticeLine
        notice={notice}
        onUndo={undo ? () => void runUndo(undo) : undefined}
        undoDisabled={busy}
        onDismiss={() => dispatch("dismissed")}
      />
      {focusBanner}
    </>
  );

  // A project opened on the Projects page brings its own header.
  const header = mode === "tasks" || !openProject;
  return (
    <>
      {confirmElement}
      {header ? (
        <WorkspacePage
          className="tasks-page"
          title={translate(mode === "tasks" ? "All tasks" : "Projects")}
          description={translate(
            mode === "tasks"
              ? "Everything you need to do. Press + Today to plan a task for today. Star up to 3 as important; they show first."
              : "A project groups the tasks for one bigger goal, like “Launch my website”.",
          )}
          action={
            mode === "projects" && newProjectName === null && (data?.projects.length ?? 0) > 0 ? (
              <ActionButton primary disabled={busy} onClick={() => dispatch("newProjectName", "")}>
                <Icon name="plus" size={14} />
                {translate("New project")}
              </ActionButton>
            ) : undefined
          }
        >
          <div className={`work-page is-${mode}`}>
            {lines}
            {body}
          </div>
        </WorkspacePage>
      ) : (
        <div className={`workspace-page tasks-page work-page is-${mode}`}>
          {lines}
          {body}
        </div>
      )}
    </>
  );
}

/** A check box that can also show "some are picked". */
function MixedBox({ checked, mixed, disabled, onChange }: { checked: boolean; mixed: boolean; disabled: boolean; onChange: (on: boolean) => void }) {
  const box = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (box.current) box.current.indeterminate = mixed;
  }, [mixed]);
  return <input ref={box} type="checkbox" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />;
}

type ProjectsBodyProps = {
  data: WorkSnapshot | null;
  openProject: WorkProject | null;
  busy: boolean;
  newProjectName: string | null;
  setNewProjectName: (name: string | null) => void;
  renameText: string | null;
  setRenameText: (name: string | null) => void;
  chooseProject: (id: string | null) => void;
  addBar: ReactNode;
  tasksCard: ReactNode;
  create: (name: string) => void;
  rename: (project: WorkProject, name: string) => void;
  remove: (project: WorkProject) => void;
};

function ProjectsBody(props: ProjectsBodyProps) {
  const { data, openProject, busy } = props;
  if (openProject && data) {
    const tone = projectTone(data.projects, openProject.id);
    const total = openProject.openTasks + openProject.doneTasks;
    return (
      <>
        <button type="button" className="back-link" onClick={() => props.chooseProject(null)}>
          <Icon name="back" size={16} />
          {translate("All projects")}
        </button>
        <header className={`project-header tone-${tone}`}>
          <span className="project-icon">
            <Icon name="folder" size={22} />
          </span>
          <div className="project-header-main">
            {props.renameText === null ? (
              <h1 className="page-title">{openProject.name}</h1>
            ) : (
              <NameForm
                value={props.renameText}
                onChange={props.setRenameText}
                onCancel={() => props.setRenameText(null)}
                onSubmit={(name) => props.rename(openProject, name)}
                busy={busy}
                submitLabel={translate("Save")}
              />
            )}
            <ProgressLine done={openProject.doneTasks} total={total} showLabel />
          </div>
          {props.renameText === null ? (
            <div className="project-header-actions">
              <ActionButton disabled={busy} onClick={() => props.setRenameText(openProject.name)}>
                <Icon name="pencil" size={14} />
                {translate("Rename")}
              </ActionButton>
              <ActionButton danger disabled={busy} onClick={() => props.remove(openProject)}>
                <Icon name="trash" size={14} />
                {translate("Delete")}
              </ActionButton>
            </div>
          ) : null}
        </header>
        <div className="project-columns">
          <div className="project-tasks">
            {props.addBar}
            {props.tasksCard}
          </div>
          <ProjectNotes key={openProject.id} project={openProject} />
        </div>
      </>
    );
  }
  return (
    <>
      {props.newProjectName !== null ? (
        <section className="work-card new-project">
          <NameForm
            value={props.newProjectName}
            onChange={props.setNewProjectName}
            onCancel={() => props.setNewProjectName(null)}
            onSubmit={props.create}
            busy={busy}
            submitLabel={translate("Create")}
            placeholder={translate("e.g. Launch my website")}
            visibleLabel
          />
        </section>
      ) : null}
      {data && data.projects.length === 0 && props.newProjectName === null ? (
        <section className="work-card empty-projects">
          <Icon name="folder" size={28} />
          <h2 className="card-title">{translate("No projects yet")}</h2>
          <p className="card-text">
            {translate("Make one when a goal needs several tasks. Small one-off tasks can stay in All tasks.")}
          </p>
          <ActionButton primary disabled={busy} onClick={() => props.setNewProjectName("")}>
            <Icon name="plus" size={14} />
            {translate("New project")}
          </ActionButton>
        </section>
      ) : null}
      {data && data.projects.length > 0 ? (
        <div className="project-grid">
          {data.projects.map((p) => (
            <button key={p.id} type="button" className={`project-tile tone-${projectTone(data.projects, p.id)}`} onClick={() => props.chooseProject(p.id)}>
              <span className="project-icon">
                <Icon name="folder" size={18} />
              </span>
              <strong className="project-name">{p.name}</strong>
              <ProgressLine done={p.doneTasks} total={p.openTasks + p.doneTasks} showLabel />
              {projectNote(p) !== "" ? <p className="project-note">{projectNote(p)}</p> : null}
            </button>
          ))}
        </div>
      ) : null}
      {!data ? <p className="empty-row">{translate("Loading tasks…")}</p> : null}
    </>
  );
}

function NameForm({
  value,
  onChange,
  onCancel,
  onSubmit,
  busy,
  submitLabel,
  placeholder,
  visibleLabel,
}: {
  value: string;
  onChange: (value: string) => void;
  onCancel: () => void;
  onSubmit: (name: string) => void;
  busy: boolean;
  submitLabel: string;
  placeholder?: string;
  visibleLabel?: boolean;
}) {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  return (
    <form
      className="name-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (value.trim() !== "" && !busy) onSubmit(value.trim());
      }}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.stopPropagation();
          onCancel();
        }
      }}
    >
      <label className={visibleLabel ? "name-label" : "visually-hidden"} htmlFor="project-name-field">
        {translate("Project name")}
      </label>
      <div className="name-form-row">
        <input
          id="project-name-field"
          ref={field}
          className="field"
          required
          maxLength={NAME_LIMIT}
          placeholder={placeholder}
          value={value}
          onChange={(e) => onChange(e.target.value)}
        />
        <ActionButton onClick={onCancel}>{translate("Cancel")}</ActionButton>
        <ActionButton type="submit" primary disabled={busy || value.trim() === ""}>
          {submitLabel}
        </ActionButton>
      </div>
    </form>
  );
}

export default WorkPanel;
