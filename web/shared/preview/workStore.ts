// Tasks, projects and daily plans of the browser preview, kept in memory.
import { businessDay, nextDay } from "./time";
import type { FocusSession } from "../records";
import type { Handlers } from "./types";
import { describeValue, quoted } from "./callerText";

export type WorkServices = {
  changed(): void;
  focus(): FocusSession | null;
  startFocus(minutes: unknown, taskId: string | null): FocusSession;
};

type Task = {
  id: string;
  text: string;
  projectId: string | null;
  completed: boolean;
  priority: boolean;
  version: number;
  plannedFor: string | null;
  createdDay: string;
  completedOn: string | null;
  /** Creation order: the day lists show the oldest first. */
  created: number;
  /** Order of the last change: the work lists show the newest first. */
  order: number;
};

type Project = { id: string; name: string; checkpoint: string; nextStep: string; version: number; updatedAt: string };
type Plan = { day: string; goal: string; reflection: string; nextStep: string; reviewed: boolean; version: number };

export const WORK_PAGE_SIZE = 50;
export const PROJECT_LIMIT = 100;
export const STAR_LIMIT = 3;

const changedItem = "This item changed. Refresh and try again";
const TASK_ACTIONS = ["complete", "reopen", "delete", "prioritize", "deprioritize", "today", "tomorrow", "unplan"];
const COUNTERS = ["typed_reminder", "typed_note_fallback", "typed_low_confidence", "quick_input_opened"];

/** The white space the desktop trims: the Unicode White_Space characters. */
const SPACE = "[\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000]";
const EDGE_SPACE = new RegExp(`^${SPACE}+|${SPACE}+$`, "gu");

function field(value: unknown, max: number, required: boolean): string {
  const text = String(value ?? "").replace(EDGE_SPACE, "");
  if (required && text === "") throw "Enter some text first";
  if ([...text].length > max) throw "That text is too long";
  return text;
}

function pageOffset(asked: unknown, total: number): number {
  const lastPage = total === 0 ? 0 : Math.floor((total - 1) / WORK_PAGE_SIZE) * WORK_PAGE_SIZE;
  const rounded = Math.floor(Number(asked ?? 0) / WORK_PAGE_SIZE) * WORK_PAGE_SIZE;
  return Math.min(Number.isFinite(rounded) && rounded > 0 ? rounded : 0, lastPage);
}

/** The task as the desktop answers it, keys in its order. */
const publicTask = (t: Task) => ({
  id: t.id,
  text: t.text,
  projectId: t.projectId,
  completed: t.completed,
  priority: t.priority,
  version: t.version,
  plannedFor: t.plannedFor,
  createdDay: t.createdDay,
  completedOn: t.completedOn,
});

/** Project names compare as the desktop's database does: A to Z without case, then by id. */
function byName(a: { name: string; id: string }, b: { name: string; id: string }): number {
  const fold = (s: string) => s.replace(/[A-Z]/g, (c) => c.toLowerCase());
  const x = fold(a.name);
  const y = fold(b.name);
  if (x !== y) return x < y ? -1 : 1;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

export function createWorkStore(services: WorkServices) {
  let tasks: Task[] = [];
  let projects: Project[] = [];
  let plans = new Map<string, Plan>();
  let counter = 0;
  const next = () => ++counter;

  const copy = <T extends object>(value: T): T => ({ ...value });
  const withCounts = (p: Project) => ({
    ...p,
    openTasks: tasks.filter((t) => t.projectId === p.id && !t.completed).length,
    doneTasks: tasks.filter((t) => t.projectId === p.id && t.completed).length,
  });

  function lookup(id: unknown): Task {
    const task = tasks.find((t) => t.id === id);
    if (!task) throw "not found";
    return task;
  }
  function checkProject(projectId: string | null) {
    if (projectId !== null && !projects.some((p) => p.id === projectId)) throw "not found";
  }
  function checkStars(except: Task | null) {
    const starred = tasks.filter((t) => t.priority && !t.completed && t !== except).length;
    if (starred >= STAR_LIMIT) throw "Up to 3 tasks can be important. Unstar one first";
  }
  /** A project that is gone and a stale version read alike, as on the desktop. */
  function findProject(id: unknown, version: unknown): Project {
    const project = projects.find((p) => p.id === id);
    if (!project || version !== project.version) throw changedItem;
    return project;
  }
  const projectOf = (value: unknown) => (typeof value === "string" ? value : null);

  const byStarThenOrder = (direction: 1 | -1) => (a: Task, b: Task) =>
    Number(b.priority) - Number(a.priority) || direction * (a.order - b.order);

  const handlers = {
    daily_snapshot: ({ todayOffset, pendingOffset }) => {
      const day = businessDay();
      const ordered = [...tasks].sort(
        (a, b) => Number(a.completed) - Number(b.completed) || Number(b.priority) - Number(a.priority) || a.created - b.created,
      );
      const today = ordered.filter((t) => t.plannedFor === day);
      const pending = ordered.filter(
        (t) => !t.completed && ((t.plannedFor !== null && t.plannedFor < day) || (t.plannedFor === null && t.createdDay < day)),
      );
      const history = [...plans.values()].filter((p) => p.day < day).sort((a, b) => b.day.localeCompare(a.day)).slice(0, 7);
      const tOffset = pageOffset(todayOffset, today.length);
      const pOffset = pageOffset(pendingOffset, pending.length);
      return {
        plan: copy(plans.get(day) ?? { day, goal: "", reflection: "", nextStep: "", reviewed: false, version: 0 }),
        previous: history[0] ? copy(history[0]) : null,
        today: today.slice(tOffset, tOffset + WORK_PAGE_SIZE).map(publicTask),
        pending: pending.slice(pOffset, pOffset + WORK_PAGE_SIZE).map(publicTask),
        todayTotal: today.length,
        pendingTotal: pending.length,
        done: today.filter((t) => t.completed).length,
        todayOffset: tOffset,
        pendingOffset: pOffset,
        pageSize: WORK_PAGE_SIZE,
        history: history.map(copy),
      };
    },
    daily_save: ({ input }) => {
      const i = (input ?? {}) as Record<string, unknown>;
      const day = businessDay();
      if (i.day !== day) throw "A new day has started. Copy your draft, then reopen Today.";
      const goal = field(i.goal, 300, false);
      const reflection = field(i.reflection, 2000, false);
      const nextStep = field(i.nextStep, 500, false);
      const saved = plans.get(day);
      if (i.version !== (saved?.version ?? 0)) throw "This plan changed. Copy your draft, then reload the page.";
      const plan: Plan = { day, goal, reflection, nextStep, reviewed: i.reviewed === true, version: (saved?.version ?? 0) + 1 };
      plans.set(day, plan);
      services.changed();
      return copy(plan);
    },
    work_snapshot: ({ projectId, completed, offset }) => {
      const list = tasks
        .filter((t) => t.completed === (completed === true))
        .filter((t) => (typeof projectId === "string" ? t.projectId === projectId : true))
        .sort(byStarThenOrder(-1));
      const at = pageOffset(offset, list.length);
      const focus = services.focus();
      const focusTask = focus?.taskId ? tasks.find((t) => t.id === focus.taskId) : undefined;
      return {
        projects: [...projects].sort(byName).slice(0, PROJECT_LIMIT).map(withCounts),
        tasks: list.slice(at, at + WORK_PAGE_SIZE).map(publicTask),
        priorities: tasks.filter((t) => t.priority && !t.completed).sort(byStarThenOrder(-1)).slice(0, STAR_LIMIT).map(publicTask),
        total: list.length,
        offset: at,
        pageSize: WORK_PAGE_SIZE,
        focus: focus ? copy(focus) : null,
        focusTask: focusTask ? publicTask(focusTask) : null,
      };
    },
    work_task_create: ({ input }) => {
      const i = (input ?? {}) as Record<string, unknown>;
      const text = field(i.text, 500, true);
      const projectId = projectOf(i.projectId);
      checkProject(projectId);
      if (i.priority === true) checkStars(null);
      const day = businessDay();
      const order = next();
      const task: Task = {
        id: `preview-${order}`,
        text,
        projectId,
        completed: false,
        priority: i.priority === true,
        version: 1,
        plannedFor: i.today === true ? day : null,
        createdDay: day,
        completedOn: null,
        created: order,
        order,
      };
      tasks.push(task);
      services.changed();
      return publicTask(task);
    },
    work_task_update: ({ id, version, input }) => {
      const i = (input ?? {}) as Record<string, unknown>;
      const text = field(i.text, 500, true);
      const task = lookup(id);
      const projectId = projectOf(i.projectId);
      checkProject(projectId);
      const priority = i.priority === true && !task.completed;
      if (priority) checkStars(task);
      if (version !== task.version) throw changedItem;
      Object.assign(task, { text, projectId, priority, version: task.version + 1, order: next() });
      services.changed();
      return publicTask(task);
    },
    work_task_action: ({ id, version, action }) => {
      if (!TASK_ACTIONS.includes(action as string)) {
        const words = TASK_ACTIONS.map((a) => `\`${a}\``).join(", ");
        const reason =
          typeof action === "string"
            ? `unknown word ${quoted(action)}, expected one of ${words}`
            : `expected one of ${words}, found ${describeValue(action)}`;
        throw `invalid args \`action\` for command \`work_task_action\`: ${reason}`;
      }
      const task = lookup(id);
      if (version !== task.version) throw changedItem;
      switch (action) {
        case "complete":
          if (!task.completed) task.completedOn = businessDay();
          task.completed = true;
          task.priority = false;
          break;
        case "reopen":
          checkProject(task.projectId);
          task.completed = false;
          task.completedOn = null;
          break;
        case "today":
        case "tomorrow":
          if (task.completed) throw "Reopen this task before planning it";
          task.plannedFor = action === "today" ? businessDay() : nextDay(businessDay());
          break;
        case "unplan":
          task.plannedFor = null;
          break;
        case "delete":
          tasks = tasks.filter((t) => t !== task);
          services.changed();
          return publicTask(task);
        case "prioritize":
          if (task.completed) throw "Reopen this task before prioritizing it";
          checkProject(task.projectId);
          checkStars(task);
          task.priority = true;
          break;
        case "deprioritize":
          task.priority = false;
          break;
      }
      task.version += 1;
      task.order = next();
      services.changed();
      return publicTask(task);
    },
    work_project_create: ({ name }) => {
      const text = field(name, 100, true);
      if (projects.length >= PROJECT_LIMIT) throw "The project limit has been reached";
      const project: Project = {
        id: `preview-${next()}`,
        name: text,
        checkpoint: "",
        nextStep: "",
        version: 1,
        updatedAt: new Date().toISOString(),
      };
      projects.push(project);
      services.changed();
      return withCounts(project);
    },
    // The preview's projects live in this page: nothing is held for the way out.
    work_project_draft: () => null,
    work_project_update: ({ id, version, input }) => {
      const i = (input ?? {}) as Record<string, unknown>;
      const name = field(i.name, 100, true);
      const checkpoint = field(i.checkpoint, 2000, false);
      const nextStep = field(i.nextStep, 500, false);
      const project = findProject(id, version);
      Object.assign(project, { name, checkpoint, nextStep, version: project.version + 1, updatedAt: new Date().toISOString() });
      services.changed();
      return withCounts(project);
    },
    work_project_delete: ({ id, version }) => {
      const project = findProject(id, version);
      projects = projects.filter((p) => p !== project);
      for (const task of tasks) if (task.projectId === project.id) task.projectId = null;
      services.changed();
      return null;
    },
    work_focus_start: ({ id, minutes }) => {
      if (typeof minutes !== "number" || !Number.isInteger(minutes) || minutes < 5 || minutes > 180) {
        throw "focus must be 5 to 180 minutes";
      }
      const task = tasks.find((t) => t.id === id);
      if (!task) throw "not found";
      if (task.completed) throw "Reopen this task before starting focus";
      checkProject(task.projectId);
      if (services.focus()) throw "Finish or stop your current focus session first";
      return services.startFocus(minutes, task.id);
    },
  } satisfies Handlers;

  return {
    handlers,
    counter(name: unknown) {
      if (!COUNTERS.includes(name as string)) throw "unknown counter";
    },
    reset() {
      tasks = [];
      projects = [];
      plans = new Map();
    },
  };
}
