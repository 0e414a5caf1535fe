// Tasks, projects, the daily plan, the day summary and the activity report as
// their commands answer them.
import type { FocusSession, NudgeKind } from "./breaks";

export type WorkTask = {
  id: string;
  text: string;
  projectId: string | null;
  completed: boolean;
  /** Starred as important. */
  priority: boolean;
  version: number;
  /** Business day "YYYY-MM-DD" the task is planned for. */
  plannedFor: string | null;
  createdDay: string;
  completedOn: string | null;
};

/** The words of a task (`work_task_create`, `work_task_update`); no other keys are accepted. */
export type TaskInput = { text: string; projectId?: string | null; priority: boolean; today?: boolean };

export type TaskAction = "complete" | "reopen" | "delete" | "prioritize" | "deprioritize" | "today" | "tomorrow" | "unplan";

export type WorkProject = {
  id: string;
  name: string;
  checkpoint: string;
  nextStep: string;
  version: number;
  updatedAt: string;
  openTasks: number;
  doneTasks: number;
};

/** `work_project_update` takes all three. */
export type ProjectInput = { name: string; checkpoint: string; nextStep: string };

/** One page of tasks with everything the work pages show beside it (`work_snapshot`). */
export type WorkSnapshot = {
  projects: WorkProject[];
  tasks: WorkTask[];
  priorities: WorkTask[];
  total: number;
  offset: number;
  pageSize: number;
  focus: FocusSession | null;
  focusTask: WorkTask | null;
};

/** The plan of one business day; version 0 when none is stored yet. */
export type DailyPlan = {
  day: string;
  goal: string;
  reflection: string;
  nextStep: string;
  reviewed: boolean;
  version: number;
};

/** `daily_save` takes exactly the keys of a plan it was given. */
export type PlanInput = DailyPlan;

export type DailySnapshot = {
  plan: DailyPlan;
  previous: DailyPlan | null;
  today: WorkTask[];
  pending: WorkTask[];
  todayTotal: number;
  pendingTotal: number;
  done: number;
  todayOffset: number;
  pendingOffset: number;
  pageSize: number;
  history: DailyPlan[];
};

/** Today's counts since local midnight (`day_summary`, the end-of-day message). */
export type DaySummary = {
  remindersDone: number;
  focusMinutes: number;
  breaksTaken: number;
  checkinsDone: number;
  openCount: number;
  daysTogether: number;
};

export type ReportDay = { day: string; breaksShown: number; breaksDone: number; remindersDone: number; focusMinutes: number };

export type BreakKindStats = { kind: NudgeKind; shown: number; done: number; later: number; skipped: number; missed: number };

/** The activity report over the last days, oldest day first (`report`). */
export type ActivityReport = {
  days: ReportDay[];
  breaks: BreakKindStats[];
  reminders: { shown: number; done: number; snoozed: number; skipped: number; upcoming: number };
  focus: { sessions: number; finished: number; minutes: number };
  streak: number;
  daysTogether: number;
};
