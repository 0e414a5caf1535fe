// Today and End of day: one frame (hero, headline, ring, lines), two bodies.
import { useCallback, useEffect, useState, type FormEvent, type ReactNode } from "react";
import { ActionButton, ErrorRow, MoodLogo, ProjectSelect } from "../controls";
import {
  api,
  businessDayKey,
  dayAtNoon,
  dayPeriod,
  dayPhase,
  formatDate,
  Icon,
  isEvening,
  msUntilDayStart,
  shortDayLabel,
  translate,
  useLiveQuery,
  type DailySnapshot,
  type DayPhase,
  type FocusSession,
  type Prefs,
  type TaskAction,
  type WorkTask,
  useLatest,
} from "../../shared";
import { useDrafts } from "../frame/DraftsProvider";
import { navigate } from "../frame/pages";
import { useConfirmDelete } from "../../shared/confirmDelete";
import { usePanelStore } from "../../shared/usePanelStore";
import {
  CardHead,
  commandRunner,
  composed,
  focusEndText,
  IconButton,
  ImportantChip,
  NoticeLine,
  Pager,
  percentDone,
  ProjectChip,
  taskDeleteRequest,
  taskWord,
  useSyncBusy,
  useWorkSnapshot,
} from "../work";
import { dailyActions, initialDailyState, type TodayDraft } from "./dailyStore";
import { planInput, ReviewForm } from "./ReviewForm";
import "./daily.css";

export const LEFTOVERS_SHOWN = 5;
export const FULL_DAY = 7;
const FOCUS_MINUTES = 25;
const TODAY_DRAFT = "today-task";

const workScope = ["work"];
const prefsScope = ["prefs"];
const prefsQuery = (): Promise<Partial<Prefs>> => api.prefsGet();

const taskNotices: Partial<Record<TaskAction, string>> = {
  today: "Added to today.",
  tomorrow: "Moved to tomorrow.",
  complete: "Done. Nice one.",
  unplan: "Taken off today. It stays in All tasks.",
  delete: "Task deleted.",
};


export function headlineOf(review: boolean, phase: DayPhase, remaining: number, todayTotal: number): [string, string, unknown[]] {
  const counts = [remaining, taskWord(remaining)];
  if (phase.phase === "done")
    return review
      ? ["Day ended. Rest well.", "Your note for tomorrow is saved. You can still change it.", []]
      : ["Day ended. Rest well.", "See you tomorrow. Ended it by mistake? Press Reopen today below.", []];
  if (review)
    return phase.evening
      ? ["How did today go?", "Tick off what you finished, move the rest to tomorrow, and leave yourself a note.", []]
      : [
          "Your day so far.",
          "The day ends this evening. You can already tick off tasks, move some to tomorrow, or start your note.",
          [],
        ];
  if (phase.phase === "wrap") {
    if (todayTotal === 0) return ["Ready to stop for today?", "End my day leaves a note for tomorrow.", []];
    if (phase.allDone) return ["Everything done today!", "End your day whenever you are ready.", []];
    return ["{0} {1} still open.", "When you stop, End my day helps you move the rest to tomorrow.", counts];
  }
  if (todayTotal === 0) return ["What will you do today?", "Add a few tasks below. Three to five makes a good day.", []];
  if (phase.allDone) return ["Everything done so far!", "Add more, or take it easy. Nilo offers to end the day this evening.", []];
  return ["{0} {1} left today.", "One at a time. Press Focus on a task when you need quiet.", counts];
}

function ProgressRing({ done, total, celebrate }: { done: number; total: number; celebrate: boolean }) {
  const percent = percentDone(done, total);
  const r = 34;
  const length = 2 * Math.PI * r;
  return (
    <div className={`progress-ring${celebrate ? " is-celebrating" : ""}`} role="img" aria-label={translate("{0} of {1} tasks done today", [done, total])}>
      <svg viewBox="0 0 84 84" width="84" height="84" aria-hidden="true">
        <circle className="ring-track" cx="42" cy="42" r={r} />
        <circle
          className="ring-fill"
          cx="42"
          cy="42"
          r={r}
          strokeDasharray={`${(length * percent) / 100} ${length}`}
          transform="rotate(-90 42 42)"
        />
      </svg>
      <div className="ring-text" aria-hidden="true">
        <strong>
          {done}
          <small>/</small>
          {total}
        </strong>
        <span>{translate(total === 0 ? "no tasks yet" : percent === 100 ? "all done!" : "done today")}</span>
      </div>
    </div>
  );
}

export function DailyPanel({ review = false }: { review?: boolean }) {
  const drafts = useDrafts();
  const [state, dispatch] = usePanelStore(dailyActions, () =>
    initialDailyState(drafts.get(TODAY_DRAFT) as TodayDraft | undefined, Math.floor(Date.now() / 60_000)),
  );
  const { offsets, minute, notice, undo, newText, newProject } = state;
  const query = useCallback(() => api.dailySnapshot(offsets.today, offsets.pending), [offsets]);
  const [snapshot, refreshSnapshot, snapshotError] = useLiveQuery(query, workScope);
  const work = useWorkSnapshot(null, false, 0);
  const [prefs] = useLiveQuery(prefsQuery, prefsScope);
  const [busy, runBusy] = useSyncBusy();
  const [confirmElement, confirmDelete] = useConfirmDelete();

  useEffect(() => {
    if (newText === "") drafts.delete(TODAY_DRAFT);
    else drafts.set(TODAY_DRAFT, { text: newText, project: newProject } satisfies TodayDraft);
  }, [drafts, newText, newProject]);

  // Keeping the day current: a timer for the next 04:00, and a look at the clock
  // whenever the user comes back (the timer sleeps with the laptop).
  const shownDay = useLatest(snapshot?.plan.day ?? null);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const arm = () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        refreshSnapshot();
        dispatch("minute", Math.floor(Date.now() / 60_000));
        arm();
      }, msUntilDayStart());
    };
    const look = () => {
      if (document.visibilityState !== "visible") return;
      dispatch("minute", Math.floor(Date.now() / 60_000));
      if (shownDay.current !== null && shownDay.current !== businessDayKey()) {
        refreshSnapshot();
        arm();
      }
    };
    arm();
    window.addEventListener("focus", look);
    document.addEventListener("visibilitychange", look);
    window.addEventListener("pointerdown", look, true);
    window.addEventListener("keydown", look, true);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("focus", look);
      document.removeEventListener("visibilitychange", look);
      window.removeEventListener("pointerdown", look, true);
      window.removeEventListener("keydown", look, true);
    };
  }, [refreshSnapshot, shownDay, dispatch]);

  const now = new Date(minute * 60_000);
  const day = snapshot?.plan.day ?? businessDayKey();
  const evening = isEvening(now, prefs);
  const phase = snapshot ? dayPhase({ todayTotal: snapshot.todayTotal, done: snapshot.done, reviewed: snapshot.plan.reviewed }, evening) : null;
  const focus = work.data?.focus ?? null;
  const projectName = (id: string | null) => (id ? (work.data?.projects.find((p) => p.id === id)?.name ?? null) : null);

  const runAction = commandRunner(runBusy, dispatch, refreshSnapshot);

  const taskAction = (task: WorkTask, action: TaskAction) =>
    runAction(
      () => api.workTaskAction(task.id, task.version, action),
      (answer) =>
        dispatch("told", {
          notice: translate(taskNotices[action] ?? "Task reopened."),
          undo: action === "complete" ? { task: answer, action: "reopen" } : null,
        }),
    );

  const bulkAction = (tasks: readonly WorkTask[], action: "today" | "tomorrow") =>
    runAction(
      async () => {
        for (const task of tasks) await api.workTaskAction(task.id, task.version, action);
      },
      () => {
        const n = tasks.length;
        const words = action === "today" ? "added to today" : "moved to tomorrow";
        dispatch("told", { notice: composed(() => `${n} ${taskWord(n)} ${translate(words)}.`) });
      },
    );

  const deleteTask = (task: WorkTask) =>
    confirmDelete(taskDeleteRequest(task, day, projectName(task.projectId), () => taskAction(task, "delete")));

  const focusOn = (task: WorkTask) =>
    runAction(
      () => api.workFocusStart(task.id, FOCUS_MINUTES),
      () => dispatch("told", { notice: translate("25-minute focus started. Nilo stays quiet until it ends.") }),
    );

  const reopenToday = () => {
    if (!snapshot) return;
    const plan = planInput(snapshot.plan, false);
    void runAction(
      () => api.dailySave(plan),
      () => dispatch("told", { notice: translate("Today is open again.") }),
    );
  };

  const error = state.error ?? snapshotError ?? work.error;
  const [headline, sub, counts] = phase && snapshot ? headlineOf(review, phase, snapshot.todayTotal - snapshot.done, snapshot.todayTotal) : ["", "", []];
  const moon = review || dayPeriod(now.getHours()) === "evening";
  const greeting = { morning: "Good morning", afternoon: "Good afternoon", evening: "Good evening" }[dayPeriod(now.getHours())];

  const rowProps = { review, busy, focusRunning: focus !== null, day, projectName, onAction: taskAction, onFocus: focusOn, onDelete: deleteTask };

  return (
    <div className={`daily-page${review ? " is-review" : ""}`}>
      {confirmElement}
      <header className="day-hero">
        <div className="hero-text">
          <span className="hero-pill">
            <Icon name={moon ? "moon" : "sun"} size={14} />
            {formatDate(dayAtNoon(day), { weekday: "long", month: "long", day: "numeric" })}
          </span>
          <h1 className="hero-title">
            {!review && phase && phase.phase !== "done" ? `${translate(greeting)}. ` : null}
            {headline ? <span className="hero-headline">{translate(headline, counts)}</span> : null}
          </h1>
          {sub ? <p className="hero-sub">{translate(sub)}</p> : null}
        </div>
        {snapshot && phase ? (
          <div className="hero-side">
            <MoodLogo mood={phase.allDone || phase.phase === "done" ? "cheer" : "happy"} className="nilo-logo hero-logo" />
            <ProgressRing done={snapshot.done} total={snapshot.todayTotal} celebrate={phase.allDone} />
          </div>
        ) : null}
      </header>
      <ErrorRow
        error={error}
        retry={() => {
          dispatch("errorCleared");
          refreshSnapshot();
          void work.refresh();
        }}
      />
      <NoticeLine
        notice={notice}
        onUndo={undo ? () => void taskAction(undo.task, undo.action) : undefined}
        undoDisabled={busy}
        onDismiss={() => dispatch("dismissed")}
      />
      {!snapshot || !phase ? (
        <p className="page-loading" role="status">
          <span className="loading-dot" aria-hidden="true" />
          {translate("Getting your day ready…")}
        </p>
      ) : review ? (
        <ReviewBody
          snapshot={snapshot}
          phase={phase}
          rowProps={rowProps}
          busy={busy}
          onMoveAll={(tasks) => void bulkAction(tasks, "tomorrow")}
          onPage={(at) => dispatch("paged", { which: "today", at })}
          form={
            <ReviewForm
              plan={snapshot.plan}
              evening={phase.evening}
              busy={busy}
              onSaved={(text) => dispatch("told", { notice: text })}
              onReopen={reopenToday}
            />
          }
        />
      ) : (
        <TodayBody
          snapshot={snapshot}
          phase={phase}
          rowProps={rowProps}
          busy={busy}
          focusCard={
            <FocusCard
              focus={focus}
              focusTask={work.data?.focusTask ?? null}
              disabled={busy || !!work.error || !work.data}
              onPress={() =>
                focus
                  ? void runAction(() => api.focusStop(), () => dispatch("told", { notice: translate("Focus stopped. Your tasks stay as they are.") }))
                  : void runAction(() => api.focusStart(FOCUS_MINUTES), () => dispatch("told", { notice: translate("25-minute focus started.") }))
              }
            />
          }
          addBar={
            <form
              className="add-bar"
              onSubmit={(e: FormEvent) => {
                e.preventDefault();
                const text = newText;
                if (text.trim() === "") return;
                void runAction(
                  () => api.workTaskCreate({ text, projectId: newProject || null, priority: false, today: true }),
                  () => {
                    drafts.delete(TODAY_DRAFT);
                    dispatch("taskAdded", translate("Added to today."));
                  },
                );
              }}
            >
              <Icon name="plus" size={18} />
              <label className="visually-hidden" htmlFor="today-new-task">
                {translate("Add a task for today")}
              </label>
              <input
                id="today-new-task"
                className="field add-field"
                maxLength={500}
                disabled={busy}
                placeholder={translate("Add a task for today…")}
                value={newText}
                onChange={(e) => dispatch("newText", e.target.value)}
              />
              <ProjectSelect
                projects={work.data?.projects}
                value={newProject}
                onChange={(id) => dispatch("newProject", id)}
                disabled={busy}
                label={translate("Project for today's task")}
              />
              <ActionButton type="submit" primary disabled={busy || newText.trim() === ""}>
                {translate("Add")}
              </ActionButton>
            </form>
          }
          onBulk={(tasks, action) => void bulkAction(tasks, action)}
          onPage={(which, at) => dispatch("paged", { which, at })}
          onReopen={reopenToday}
        />
      )}
    </div>
  );
}

type RowProps = {
  review: boolean;
  busy: boolean;
  focusRunning: boolean;
  day: string;
  projectName: (id: string | null) => string | null;
  onAction: (task: WorkTask, action: TaskAction) => void;
  onFocus: (task: WorkTask) => void;
  onDelete: (task: WorkTask) => void;
};

function DayTaskRow({ task, ...p }: RowProps & { task: WorkTask }) {
  const project = p.projectName(task.projectId);
  const earlier = task.createdDay < p.day;
  const open = !task.completed;
  return (
    <li className={`task-row${task.completed ? " is-done" : ""}`}>
      <button
        type="button"
        className={`task-check${task.completed ? " is-checked" : ""}`}
        aria-label={`${translate(task.completed ? "Mark not done" : "Mark done")}: ${task.text}`}
        disabled={p.busy}
        onClick={() => p.onAction(task, task.completed ? "reopen" : "complete")}
      >
        {task.completed ? <Icon name="check" size={14} /> : null}
      </button>
      <div className="task-main">
        <span className="task-text">{task.text}</span>
        {task.priority || project || earlier ? (
          <div className="task-meta">
            {task.priority ? <ImportantChip /> : null}
            {project ? <ProjectChip name={project} /> : null}
            {earlier ? <span>{`${translate("Added")} ${shortDayLabel(task.createdDay)}`}</span> : null}
          </div>
        ) : null}
      </div>
      <div className={`task-actions${p.review ? " is-always" : ""}`}>
        {open && !p.review ? (
          <button
            type="button"
            className="small-button"
            title={translate("Work on this for 25 quiet minutes")}
            aria-label={translate("Focus on: {0}", [task.text])}
            disabled={p.busy || p.focusRunning}
            onClick={() => p.onFocus(task)}
          >
            <Icon name="play" size={12} />
            {translate("Focus")}
          </button>
        ) : null}
        {open ? (
          <button
            type="button"
            className="small-button"
            aria-label={translate("Move to tomorrow: {0}", [task.text])}
            disabled={p.busy}
            onClick={() => p.onAction(task, "tomorrow")}
          >
            {translate("Tomorrow")}
          </button>
        ) : null}
        {open && !p.review ? (
          <IconButton
            icon="close"
            label={translate("Not today: {0}", [task.text])}
            title={translate("Not today (stays in All tasks)")}
            disabled={p.busy}
            onClick={() => p.onAction(task, "unplan")}
          />
        ) : null}
        {task.completed ? (
          <IconButton
            icon="trash"
            danger
            label={translate("Delete: {0}", [task.text])}
            title={translate("Delete")}
            disabled={p.busy}
            onClick={() => p.onDelete(task)}
          />
        ) : null}
      </div>
    </li>
  );
}

function EmptyState({ title, text }: { title: string; text: string }) {
  return (
    <div className="empty-state">
      <MoodLogo mood="happy" className="nilo-logo empty-logo" />
      <strong>{title}</strong>
      <p>{text}</p>
    </div>
  );
}

/** The tasks planned for the day, with their pager; both pages show it. */
function TodayList({
  snapshot,
  rowProps,
  busy,
  emptyTitle,
  emptyText,
  onPage,
}: {
  snapshot: DailySnapshot;
  rowProps: RowProps;
  busy: boolean;
  emptyTitle: string;
  emptyText: string;
  onPage: (offset: number) => void;
}) {
  return (
    <>
      {snapshot.today.length ? (
        <ul className="task-list">
          {snapshot.today.map((task) => (
            <DayTaskRow key={task.id} task={task} {...rowProps} />
          ))}
        </ul>
      ) : (
        <EmptyState title={emptyTitle} text={emptyText} />
      )}
      <Pager
        offset={snapshot.todayOffset}
        shown={snapshot.today.length}
        total={snapshot.todayTotal}
        pageSize={snapshot.pageSize}
        busy={busy}
        onMove={onPage}
      />
    </>
  );
}

function TodayBody({
  snapshot,
  phase,
  rowProps,
  busy,
  focusCard,
  addBar,
  onBulk,
  onPage,
  onReopen,
}: {
  snapshot: DailySnapshot;
  phase: DayPhase;
  rowProps: RowProps;
  busy: boolean;
  focusCard: ReactNode;
  addBar: ReactNode;
  onBulk: (tasks: readonly WorkTask[], action: "today" | "tomorrow") => void;
  onPage: (which: "today" | "pending", offset: number) => void;
  onReopen: () => void;
}) {
  // The leftover list starts open only when nothing is planned yet.
  const [listOpen, setListOpen] = useState(() => snapshot.todayTotal === 0);
  const [showAll, setShowAll] = useState(false);
  const pending = snapshot.pending;
  const shown = showAll ? pending : pending.slice(0, LEFTOVERS_SHOWN);
  const plan = snapshot.plan;

  let endText: string;
  let endValues: unknown[] = [];
  if (phase.phase === "done") {
    endText = plan.nextStep ? "Tomorrow starts with: {0}" : "You closed the day. See you tomorrow.";
    endValues = [plan.nextStep];
  } else if (plan.reviewed) endText = "You pressed End my day early. Today will count as ended this evening.";
  else if (phase.evening) endText = "Tick off what’s done, move the rest to tomorrow, leave a note.";
  else endText = "This evening: tick off what’s done, move the rest to tomorrow, leave a note.";

  return (
    <div className="day-columns">
      <div className="day-main">
        {snapshot.pendingTotal > 0 ? (
          <section className="work-card leftovers">
            <CardHead
              icon="clock"
              title={translate("Not finished earlier")}
              count={snapshot.pendingTotal}
              text={translate("Tasks from earlier days. Add the ones you’ll do to today; the rest can wait.")}
              action={
                <button type="button" className="link-button" aria-expanded={listOpen} onClick={() => setListOpen(!listOpen)}>
                  {translate(listOpen ? "Hide list" : "Show list")}
                </button>
              }
            />
            {listOpen ? (
              <>
                {pending.length > 1 ? (
                  <div className="card-tools">
                    <ActionButton disabled={busy} onClick={() => onBulk(pending, "today")}>
                      <Icon name="plus" size={14} />
                      {translate("Add all {0} to today", [pending.length])}
                    </ActionButton>
                  </div>
                ) : null}
                <ul className="task-list leftover-list">
                  {shown.map((task) => {
                    const project = rowProps.projectName(task.projectId);
                    return (
                      <li key={task.id} className="task-row leftover-row">
                        <span className="leftover-dot" aria-hidden="true" />
                        <div className="task-main">
                          <span className="task-text">{task.text}</span>
                          <div className="task-meta">
                            {project ? <ProjectChip name={project} /> : null}
                            <span>
                              {task.plannedFor
                                ? translate("Planned for {0}", [shortDayLabel(task.plannedFor)])
                                : translate("Added {0}", [shortDayLabel(task.createdDay)])}
                            </span>
                          </div>
                        </div>
                        <div className="task-actions is-always">
                          <button
                            type="button"
                            className="small-button"
                            aria-label={translate("Add to today: {0}", [task.text])}
                            disabled={busy}
                            onClick={() => rowProps.onAction(task, "today")}
                          >
                            <Icon name="plus" size={12} />
                            {translate("Today")}
                          </button>
                          <button
                            type="button"
                            className="small-button"
                            aria-label={translate("Move to tomorrow: {0}", [task.text])}
                            disabled={busy}
                            onClick={() => rowProps.onAction(task, "tomorrow")}
                          >
                            {translate("Tomorrow")}
                          </button>
                        </div>
                      </li>
                    );
                  })}
                </ul>
                {pending.length > LEFTOVERS_SHOWN ? (
                  <button type="button" className="link-button show-more" onClick={() => setShowAll(!showAll)}>
                    <Icon name="chevron" size={14} className={showAll ? "is-up" : undefined} />
                    {showAll ? translate("Show fewer") : translate("Show all {0}", [pending.length])}
                  </button>
                ) : null}
                <Pager
                  offset={snapshot.pendingOffset}
                  shown={pending.length}
                  total={snapshot.pendingTotal}
                  pageSize={snapshot.pageSize}
                  busy={busy}
                  onMove={(at) => onPage("pending", at)}
                />
              </>
            ) : null}
          </section>
        ) : null}
        <section className="work-card today-card">
          <CardHead
            icon="sun"
            title={translate("Today")}
            count={snapshot.todayTotal}
            text={translate("Tasks you’ll do today. Tick them off as you go.")}
            action={
              <button type="button" className="link-button" onClick={() => navigate("tasks")}>
                {translate("Pick from All tasks")} <Icon name="arrow" size={14} />
              </button>
            }
          />
          {addBar}
          {snapshot.todayTotal > FULL_DAY ? (
            <p className="form-hint with-icon">
              <Icon name="info" size={14} />
              {translate("That’s a full day. Moving a few to tomorrow is a good plan too.")}
            </p>
          ) : null}
          <TodayList
            snapshot={snapshot}
            rowProps={rowProps}
            busy={busy}
            emptyTitle={translate("Nothing planned for today yet.")}
            emptyText={translate("Type a task above, or press + Today on any task in All tasks.")}
            onPage={(at) => onPage("today", at)}
          />
        </section>
        <section className={`work-card end-day-card${phase.phase === "wrap" ? " is-next" : ""}`}>
          <CardHead
            icon="moon"
            title={translate(phase.phase === "done" ? "Day ended" : "End my day")}
            text={translate(endText, endValues)}
            action={
              plan.reviewed ? (
                <ActionButton disabled={busy} onClick={onReopen}>
                  {translate("Reopen today")}
                </ActionButton>
              ) : (
                <button
                  type="button"
                  className={`action-button${phase.phase === "wrap" ? " is-primary" : ""}`}
                  onClick={() => navigate("review")}
                >
                  {translate("End my day")} <Icon name="arrow" size={14} />
                </button>
              )
            }
          />
        </section>
      </div>
      <div className="day-side">
        {snapshot.previous && snapshot.previous.nextStep ? (
          <section className="work-card note-card">
            <p className="note-from">
              <Icon name="note" size={14} />
              {`${translate("Your note from")} ${shortDayLabel(snapshot.previous.day)}`}
            </p>
            <p className="note-body">{snapshot.previous.nextStep}</p>
          </section>
        ) : null}
        {focusCard}
      </div>
    </div>
  );
}

function FocusCard({
  focus,
  focusTask,
  disabled,
  onPress,
}: {
  focus: FocusSession | null;
  focusTask: WorkTask | null;
  disabled: boolean;
  onPress: () => void;
}) {
  return (
    <section className={`work-card focus-card${focus ? " is-running" : ""}`}>
      <MoodLogo mood="focus" className="nilo-logo focus-logo" />
      <span className="focus-tag">
        <Icon name="target" size={14} />
        {focus ? translate("Focusing · ends {0}", [focusEndText(focus)]) : translate("Focus timer")}
      </span>
      <h2 className="card-title">{focus ? (focusTask?.text ?? translate("You’re focusing.")) : translate("Need quiet time?")}</h2>
      <p className="card-text">
        {focus
          ? translate("Nilo stays quiet. Reminder popups wait until your focus session ends.")
          : translate(
              "Work for 25 quiet minutes. Reminder popups wait, and your focus time is recorded. You can also press Focus on a task.",
            )}
      </p>
      <ActionButton primary={!focus} disabled={disabled} onClick={onPress}>
        <Icon name={focus ? "pause" : "play"} size={14} />
        {translate(focus ? "Stop focus" : "Start 25 min focus")}
      </ActionButton>
    </section>
  );
}

function ReviewBody({
  snapshot,
  phase,
  rowProps,
  busy,
  form,
  onMoveAll,
  onPage,
}: {
  snapshot: DailySnapshot;
  phase: DayPhase;
  rowProps: RowProps;
  busy: boolean;
  form: ReactNode;
  onMoveAll: (tasks: readonly WorkTask[]) => void;
  onPage: (offset: number) => void;
}) {
  const open = snapshot.today.filter((t) => !t.completed);
  const history = snapshot.history.filter((p) => p.reviewed || p.reflection || p.nextStep);
  return (
    <div className="day-columns">
      <div className="day-main">
        <section className="work-card finish-card">
          <CardHead
            icon="check"
            title={translate("What did you finish?")}
            count={snapshot.todayTotal || null}
            text={translate("Tick what’s done. Anything still open can move to tomorrow.")}
            action={
              open.length > 0 ? (
                <ActionButton disabled={busy} onClick={() => onMoveAll(open)}>
                  <Icon name="arrow" size={14} />
                  {translate("Move {0} to tomorrow", [open.length])}
                </ActionButton>
              ) : null
            }
          />
          <TodayList
            snapshot={snapshot}
            rowProps={rowProps}
            busy={busy}
            emptyTitle={translate(phase.evening ? "No tasks were planned today." : "No tasks planned for today yet.")}
            emptyText={translate(
              phase.evening ? "That’s okay. You can still leave yourself a note below." : "Add some on Today, or leave yourself a note below.",
            )}
            onPage={onPage}
          />
        </section>
        {form}
      </div>
      <div className="day-side">
        {phase.allDone ? (
          <section className="work-card celebrate-card">
            <MoodLogo mood="cheer" className="nilo-logo celebrate-logo" />
            <h2 className="card-title">{translate("Every task for today, done.")}</h2>
            <p className="card-text">{translate("That’s a full day well spent. Nilo is proud of you.")}</p>
          </section>
        ) : null}
        <section className="work-card history-card">
          <CardHead icon="calendar" title={translate("Your last 7 days")} />
          {history.length ? (
            <ul className="history-list">
              {history.map((p) => (
                <li key={p.day}>
                  <details>
                    <summary>
                      <span className={`history-dot${p.reviewed ? " is-reviewed" : ""}`} aria-hidden="true" />
                      <span className="history-day">{shortDayLabel(p.day)}</span>
                      <span className="history-line">{p.reflection || p.nextStep || translate("No note")}</span>
                    </summary>
                    {p.reflection ? (
                      <p>
                        <strong>{translate("About the day")}</strong> {p.reflection}
                      </p>
                    ) : null}
                    {p.nextStep ? (
                      <p>
                        <strong>{translate("Note for the next day")}</strong> {p.nextStep}
                      </p>
                    ) : null}
                  </details>
                </li>
              ))}
            </ul>
          ) : (
            <p className="card-text">{translate("Days you end with a note show up here.")}</p>
          )}
        </section>
      </div>
    </div>
  );
}

export default DailyPanel;
