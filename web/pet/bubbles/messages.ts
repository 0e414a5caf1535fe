// What every scheduler message turns into: the bubble, its buttons and the
// command each button calls. The root hands in its queue operations and state.
import {
  api,
  errorText,
  signInText,
  translate,
  type Chattiness,
  type NudgeChoice,
  type NudgeKind,
  type Personality,
  type PetMessage,
  type RecoveryChoice,
  type Reminder,
} from "../../shared";
import { breakTreatText, breakWord, greetingLine, nudgeManySentence, personalityLine, personalities, personalityPack, type LineKey, type LineValues } from "../../shared/personality";
import { formatClockTime } from "../../shared/reminders";
import { breakClip, breakGuidance, breakTimerSeconds, family, momentClips } from "../../shared/voice";
import type { Bubble, BubbleAbout, BubbleInput } from "./queue";

export type QueueOps = {
  queueBubble: (b: BubbleInput) => number;
  queueUnasked: (b: BubbleInput) => number;
  queuePreview: (b: BubbleInput) => number;
  showNow: (b: BubbleInput) => number;
};

export type MessageContext = QueueOps & {
  personality: () => Personality;
  chattiness: () => Chattiness;
  snoozeMinutes: () => number;
  hidesItself: () => boolean;
  breakTimers: () => Partial<Record<NudgeKind, number>>;
  openPanel: () => void;
  closePanel: () => void;
  reloadToday: () => void;
  setOnboarding: (step: 1 | 2 | null) => void;
  now?: () => number;
};

type Hold = Pick<BubbleInput, "face" | "act" | "hold">;

const breakStory: Record<NudgeKind, string> = { eyes: "eyesBreak", stretch: "stretchBreak", move: "moveBreak", break: "stretchBreak", water: "water" };
const breakAct: Record<NudgeKind, string> = { move: "squat", eyes: "lookFar", water: "drink", stretch: "stretch", break: "stretch" };
/** How the robot stands while a break counts down: holding its drink for water, else a nod. */
const breakHold = (water: boolean): Hold => (water ? { face: "happy", hold: { act: "drink" } } : { face: "happy", act: "nod" });

function firstAtClock(firstAt: string | null): string {
  if (!firstAt) return "";
  const match = /T?(\d{1,2}):(\d{2})/.exec(firstAt.includes("T") ? firstAt.slice(firstAt.indexOf("T")) : firstAt);
  if (!match) return "";
  return formatClockTime(new Date(2000, 0, 1, Number(match[1]), Number(match[2])));
}

export function createPetMessages(ctx: MessageContext) {
  const now = ctx.now ?? Date.now;
  const line = (key: LineKey, values: LineValues | null = null, chattiness: Chattiness = ctx.chattiness()) =>
    personalityLine(ctx.personality(), key, values, chattiness);

  const showError = (failure: unknown) => {
    ctx.showNow({ text: errorText(failure), face: "concerned", ttlMs: 4000, voice: null });
  };

  const sayLine = (key: LineKey, values: LineValues | null = null, extra: Partial<BubbleInput> = {}) => {
    const text = line(key, values);
    if (text === null) return;
    const voice =
      key === "done" || key === "nudge_done" ? momentClips.cheer : key === "welcome_back" || key === "welcome_back_break" ? family("surprised") : undefined;
    ctx.showNow({ text, ttlMs: 4000, ...(voice ? { voice } : {}), ...extra });
  };

  /** Runs a command; a failure shows as an error bubble. */
  const run = <T>(work: () => Promise<T>, then?: (answer: T) => void) => {
    work().then((answer) => then?.(answer), showError);
  };
  /** The cheer after something was finished, with its way back. */
  const sayDone = (undo: () => Promise<unknown>) =>
    sayLine("done", null, {
      face: "veryHappy",
      act: "celebrate",
      actions: [{ label: translate("Undo"), onClick: () => run(undo, () => sayLine("undone")) }],
    });
  const sayFocusStarted = (minutes: number) => sayLine("focus_start", { minutes }, { face: "focused", act: "type" });
  const quietly = (work: () => Promise<unknown>) => void work().catch(() => undefined);

  const offerLessOften = (kind: NudgeKind) => {
    const text = line("less_often", { kind: breakWord(kind) });
    if (text === null) return;
    ctx.queueUnasked({
      text,
      face: "curious",
      actions: [
        { label: translate("Reduce"), primary: true, onClick: () => run(() => api.nudgeLessOften(kind), () => sayLine("less_often_done")) },
        { label: translate("Keep"), onClick: () => undefined },
      ],
      onDismiss: () => undefined,
    });
  };

  const answerNudges = async (kinds: readonly NudgeKind[], choice: NudgeChoice) => {
    for (const kind of kinds) {
      const answer = await api.nudgeAnswer(kind, choice).catch(() => null);
      if (answer && answer.type === "lessOften") offerLessOften(answer.kind);
    }
  };

  const startBreakCountdown = (kinds: readonly NudgeKind[], answer: (choice: NudgeChoice) => void, hold: Hold) => {
    const seconds = breakTimerSeconds(kinds, ctx.breakTimers());
    const countdown = () => {
      let ended = false;
      ctx.showNow({
        text: breakGuidance(kinds, seconds),
        voice: null,
        countdown: {
          endsAt: now() + seconds * 1000,
          seconds,
          onEnd: () => {
            if (ended) return;
            ended = true;
            timeUp();
          },
        },
        actions: [{ label: translate("Skip"), onClick: () => answer("skip") }],
        onDismiss: () => answer("dismissed"),
      });
    };
    const timeUp = () => {
      ctx.showNow({
        text: translate("Time's up! Done with the break?"),
        face: "happy",
        voice: breakClip(kinds),
        sound: "breaks",
        actions: [
          {
            label: translate("Done"),
            primary: true,
            onClick: () => {
              answer("done");
              sayLine("nudge_done", null, hold);
            },
          },
          { label: translate("Restart"), onClick: countdown },
          { label: translate("Skip"), onClick: () => answer("skip") },
        ],
        onDismiss: () => answer("dismissed"),
      });
    };
    countdown();
  };

  const startMissedBreak = (kind: NudgeKind, id: string) => {
    ctx.closePanel();
    const finish = (choice: NudgeChoice) => run(() => api.nudgeFinishMissed(id, choice as RecoveryChoice));
    startBreakCountdown([kind], finish, breakHold(kind === "water"));
  };

  /** Resolves whether the session started; a failure is shown as an error bubble. */
  const startFocus = (minutes: number): Promise<boolean> =>
    api.focusStart(minutes).then(
      () => {
        ctx.closePanel();
        sayFocusStarted(minutes);
        return true;
      },
      (failure) => {
        showError(failure);
        return false;
      },
    );

  /** The bubble of delivered reminders; null when none is left. */
  const remindersBubble = (items: readonly Reminder[], reason: string): BubbleInput | null => {
    const prefix = reason === "due" ? "due" : reason === "catchUp" ? "catch_up" : "after_busy";
    const snooze = ctx.snoozeMinutes();
    const snoozeAll = () =>
      run(
        () => Promise.all(items.map((r) => api.reminderSnooze(r.id, snooze))),
        () => sayLine("snoozed", { minutes: snooze }),
      );
    const dismissAll = () => items.forEach((r) => quietly(() => api.reminderDismiss(r.id)));
    const about = { kind: "reminders", items, reason } as const;
    if (items.length === 1) {
      const r = items[0];
      return {
        text: line(`${prefix}_one` as LineKey, { text: r.text }) ?? r.text,
        face: "happy",
        voice: momentClips.reminder,
        sound: "reminders",
        act: "wave",
        actions: [
          {
            label: translate("Done"),
            primary: true,
            onClick: () => run(() => api.reminderComplete(r.id), () => sayDone(() => api.reminderUndoComplete(r.id))),
          },
          { label: translate("Snooze"), onClick: snoozeAll },
          { label: translate("Later"), onClick: dismissAll },
        ],
        onDismiss: dismissAll,
        about,
      };
    }
    if (items.length > 1) {
      return {
        text: line(`${prefix}_many` as LineKey, { count: items.length }) ?? translate("{0} reminders", [items.length]),
        face: "happy",
        act: "wave",
        sound: "reminders",
        voice: momentClips.reminders,
        actions: [
          { label: translate("Show"), primary: true, onClick: ctx.openPanel },
          { label: translate("Snooze"), onClick: snoozeAll },
          { label: translate("Later"), onClick: dismissAll },
        ],
        onDismiss: dismissAll,
        about,
      };
    }
    return null;
  };

  const remindersMessage = (items: readonly Reminder[], reason: string) => {
    const bubble = remindersBubble(items, reason);
    if (bubble) ctx.queueUnasked(bubble);
    ctx.reloadToday();
  };

  const nudgeMessage = (kinds: readonly NudgeKind[], type: "nudge" | "afterCall" | "nudgePreview") => {
    const water = kinds.includes("water");
    const text =
      type === "afterCall"
        ? line("after_call")
        : kinds.length === 1
          ? line(water ? "nudge_water_brought" : (`nudge_${kinds[0]}` as LineKey))
          : nudgeManySentence(ctx.personality(), kinds, ctx.chattiness());
    if (!text) return;
    const preview = type === "nudgePreview";
    let answered = false;
    const answer = (choice: NudgeChoice) => {
      answered = true;
      if (!preview) void answerNudges(kinds, choice);
    };
    const hold = breakHold(water);
    const single = kinds.length === 1 && kinds[0] === "break";
    const actions = [
      {
        label: translate("Start"),
        primary: true,
        onClick: () => {
          answered = true;
          startBreakCountdown(kinds, answer, hold);
        },
      },
      ...(single
        ? []
        : [
            {
              label: translate("Later"),
              onClick: () => {
                answer("later");
                sayLine("nudge_later");
              },
            },
          ]),
      { label: translate("Skip"), onClick: () => answer("skip") },
    ];
    const bubble: BubbleInput = {
      text,
      face: "happy",
      voice: breakClip(kinds),
      sound: "breaks",
      act: kinds.length === 1 ? breakAct[kinds[0]] : "stretch",
      ...(water ? { hold: { act: "offer", prop: "bottle" } } : { ttlMs: 12_000, onTimeout: () => answered || answer("dismissed") }),
      onDismiss: () => answer("dismissed"),
      actions,
    };
    if (preview) ctx.queuePreview(bubble);
    else ctx.queueUnasked({ ...bubble, intro: water ? "water" : kinds.length === 1 ? breakStory[kinds[0]] : "stretchBreak" });
  };

  const focusDoneBubble = (minutes: number, kinds: readonly NudgeKind[], task: { id: string; version: number } | null): BubbleInput => {
    const hasKinds = kinds.length > 0;
    const text =
      (hasKinds ? line("focus_done_break", { minutes, care: breakTreatText(kinds) }) : line("focus_done", { minutes })) ?? translate("Focus done.");
    const breakAnswer = (choice: NudgeChoice) => void answerNudges(kinds, choice);
    const startBreak = { label: translate("Start"), primary: true, onClick: () => startBreakCountdown(kinds, breakAnswer, breakHold(false)) };
    const skip = { label: translate("Skip"), onClick: () => breakAnswer("skip") };
    const finish = (primary: boolean) => ({
      label: translate("Finish task"),
      primary,
      onClick: () =>
        run(
          () => api.workTaskAction(task!.id, task!.version, "complete"),
          (done) => sayDone(() => api.workTaskAction(done.id, done.version, "reopen")),
        ),
    });
    let actions;
    let onDismiss: () => void = () => (hasKinds ? breakAnswer("dismissed") : undefined);
    if (task && hasKinds) actions = [startBreak, finish(false), skip];
    else if (task) {
      actions = [
        finish(true),
        {
          label: translate("Start"),
          onClick: () => run(() => api.workFocusStart(task.id, minutes), () => sayFocusStarted(minutes)),
        },
        { label: translate("Close"), onClick: () => undefined },
      ];
    } else if (hasKinds) actions = [startBreak, { label: translate("Focus again"), onClick: () => startFocus(minutes) }, skip];
    else {
      actions = [
        { label: translate("Start"), primary: true, onClick: () => startFocus(minutes) },
        { label: translate("Done"), onClick: () => undefined },
      ];
      onDismiss = () => undefined;
    }
    return { text, face: "veryHappy", act: "celebrate", actions, onDismiss, about: { kind: "focusDone", minutes, kinds, task } };
  };
  const focusDone = (minutes: number, kinds: readonly NudgeKind[], task: { id: string; version: number } | null) =>
    ctx.queueUnasked(focusDoneBubble(minutes, kinds, task));

  const dayStart = (count: number, open: number, firstAt: string | null, tasks: number) => {
    const hi = greetingLine(ctx.personality(), new Date(now()).getHours());
    const when = firstAtClock(firstAt);
    let text: string | null;
    if (tasks > 0) text = line(count > 0 ? "day_start_tasks_today" : "day_start_tasks", { hi, tasks, count });
    else if (count > 0 && open > 0) text = line("day_start_both", { hi, count, left: open });
    else if (count > 0) text = line(count === 1 ? "day_start_one" : "day_start_many", { hi, count, when });
    else if (open > 0) text = line("day_start_open", { hi, left: open });
    else text = hi;
    if (!text) return;
    const close = { label: translate("Close"), onClick: () => undefined };
    const actions =
      tasks > 0
        ? [{ label: translate("Plan"), primary: true, onClick: () => run(() => api.workspaceOpen("today")) }, close]
        : count > 0 || open > 0
          ? [{ label: translate("Show"), primary: true, onClick: ctx.openPanel }, close]
          : [];
    ctx.queueUnasked({ text, face: "happy", act: "wave", sound: "news", ttlMs: 12_000, onDismiss: () => undefined, actions });
  };

  const dayEnd = (tasks: number, again: boolean) => {
    const wrap = {
      label: translate("Wrap up"),
      primary: tasks === 0,
      onClick: () =>
        run(
          () => api.dayEndAnswer("wrap"),
          () =>
            sayLine("wrapped", null, {
              face: "sleepy",
              actions: [
                {
                  label: translate("Undo"),
                  onClick: () =>
                    run(
                      () => api.dayEndAnswer("resume"),
                      () => ctx.showNow({ text: translate("Okay, health breaks are back on."), ttlMs: 4000 }),
                    ),
                },
              ],
            }),
        ),
    };
    const later = {
      label: translate("Later"),
      onClick: () =>
        run(
          () => api.dayEndAnswer("later"),
          () => (again ? sayLine("working_late_last") : sayLine("working_late", { when: formatClockTime(new Date(now() + 3_600_000)) })),
        ),
    };
    const text = tasks > 0 ? line("wrap_up_tasks", { tasks }) : line(again ? "wrap_up_again" : "wrap_up_plain");
    if (!text) return;
    const review = {
      label: translate("Review"),
      primary: true,
      onClick: () => {
        quietly(() => api.dayEndAnswer("dismissed"));
        run(() => api.workspaceOpen("review"));
      },
    };
    ctx.queueUnasked({
      text,
      face: tasks > 0 ? "curious" : "calm",
      sound: "questions",
      onDismiss: () => quietly(() => api.dayEndAnswer("dismissed")),
      actions: tasks > 0 ? [review, wrap, later] : [wrap, later],
    });
  };

  const handleMessage = (message: PetMessage) => {
    switch (message.type) {
      case "reminders":
        return remindersMessage(message.items ?? [], message.reason);
      case "nudge":
      case "afterCall":
        return nudgeMessage(message.kinds ?? [], message.type);
      case "nudgePreview":
        return nudgeMessage([message.kind], "nudgePreview");
      case "welcomeBack":
        if (ctx.hidesItself()) return;
        if (message.breakMinutes) return sayLine("welcome_back_break", { minutes: message.breakMinutes }, { face: "happy", act: "wave" });
        return sayLine("welcome_back", null, { face: "happy", act: "wave" });
      case "lessOften":
        return offerLessOften(message.kind);
      case "focusDone":
        return focusDone(message.minutes, message.kinds ?? [], message.task ?? null);
      case "dayStart":
        return dayStart(message.count, message.open, message.firstAt, message.tasks);
      case "dayEnd":
        return dayEnd(message.tasks, message.again);
      case "update":
        if (ctx.hidesItself()) return;
        ctx.queueUnasked({
          text: translate("Nilo {0} is ready. Update?", [message.version]),
          face: "happy",
          act: "wave",
          sound: "news",
          ttlMs: 12_000,
          onDismiss: () => undefined,
          actions: [
            { label: translate("Update"), primary: true, onClick: () => run(() => api.updateOpen()) },
            { label: translate("Later"), onClick: () => undefined },
          ],
        });
        return;
      case "milestone": {
        const text = line("milestone", { days: message.days });
        if (!text) return;
        ctx.queueUnasked({
          text,
          face: "veryHappy",
          act: "celebrate",
          onDismiss: () => undefined,
          actions: [{ label: translate("Celebrate"), primary: true, onClick: () => undefined }],
        });
        return;
      }
    }
  };

  /** The first-run questions: how Nilo talks, then whether it starts with the system. */
  const onboardingBubble = (step: 1 | 2): BubbleInput =>
    step === 1
      ? {
          text: translate("Hi! I'm {0}. How should I talk to you?", ["Nilo"]),
          face: "happy",
          act: "wave",
          actions: personalities.map((id) => ({
            label: personalityPack(id).label,
            primary: id === "buddy",
            onClick: () => run(() => api.profileSet({ personality: id }), () => ctx.setOnboarding(2)),
          })),
        }
      : {
          text: translate(signInText("Your reminders stay on this laptop. Start me with Windows?")),
          face: "happy",
          actions: [true, false].map((autostart) => ({
            label: translate(autostart ? "Yes" : "No"),
            primary: autostart,
            onClick: () =>
              run(
                () => api.prefsSet({ onboarded: true, autostart }),
                (saved) => {
                  ctx.setOnboarding(null);
                  // The answer is kept even when the system refuses the start
                  // at sign-in; the start is then off, and the user hears why once.
                  if (autostart && saved.autostart === false)
                    ctx.queueBubble({
                      text: translate("Starting by myself when you sign in could not be set up. You can try again in Settings."),
                      face: "thinking",
                      ttlMs: 10_000,
                    });
                  ctx.queueBubble({ text: translate("All set! Double-click me for a little reaction."), face: "happy", ttlMs: 4000 });
                },
              ),
          })),
        };

  // How many times the open reminders and the open tasks were asked for; only the newest answer counts.
  let remindersAsked = 0;
  let tasksAsked = 0;

  /**
   * What becomes of the queued bubbles after a change made elsewhere (scope of
   * "data://changed"): a reminder deleted, finished, snoozed or moved leaves its
   * bubble, a renamed one renames it; a task deleted or finished drops its
   * "Finish task", a changed one is finished at its new version. Answers the
   * replacements by key: new content, or null to drop the bubble.
   */
  const followChanges = async (scope: string, queue: readonly Bubble[]): Promise<Map<number, BubbleInput | null>> => {
    const out = new Map<number, BubbleInput | null>();
    const all = scope === "all";
    const reminderBubbles = queue.filter((b) => b.about?.kind === "reminders");
    if ((all || scope === "reminders") && reminderBubbles.length > 0) {
      const asked = ++remindersAsked;
      const active = await api.remindersActive().catch(() => null);
      // Answers to quick changes can arrive out of order: an older one would bring back stale text.
      if (active && asked === remindersAsked) {
        for (const b of reminderBubbles) {
          const about = b.about as Extract<BubbleAbout, { kind: "reminders" }>;
          const left = about.items.flatMap((r) => {
            const now = active.find((a) => a.id === r.id);
            const moved =
              !now ||
              now.due !== r.due ||
              JSON.stringify(now.repeat) !== JSON.stringify(r.repeat) ||
              (now.snoozedUntil !== null && now.snoozedUntil !== r.snoozedUntil);
            return moved ? [] : [{ ...r, text: now.text }];
          });
          const same = left.length === about.items.length && left.every((r, i) => r.text === about.items[i].text);
          if (!same) out.set(b.key, remindersBubble(left, about.reason));
        }
      }
    }
    const taskBubbles = queue.filter((b) => b.about?.kind === "focusDone" && b.about.task !== null);
    if ((all || scope === "work") && taskBubbles.length > 0) {
      const asked = ++tasksAsked;
      const snapshot = await api.workSnapshot(null, false, 0).catch(() => null);
      if (snapshot && asked === tasksAsked) {
        const open = [...snapshot.priorities, ...snapshot.tasks];
        for (const b of taskBubbles) {
          const about = b.about as Extract<BubbleAbout, { kind: "focusDone" }>;
          const task = about.task!;
          const now = open.find((t) => t.id === task.id);
          // A task missing from a page that holds every open task is gone or finished.
          if (!now && snapshot.total > snapshot.tasks.length) continue;
          if (now && now.version === task.version) continue;
          out.set(b.key, focusDoneBubble(about.minutes, about.kinds, now ? { id: now.id, version: now.version } : null));
        }
      }
    }
    return out;
  };

  return { handleMessage, followChanges, line, sayLine, showError, startFocus, startBreakCountdown, startMissedBreak, answerNudges, offerLessOften, onboardingBubble };
}

export type PetMessages = ReturnType<typeof createPetMessages>;
