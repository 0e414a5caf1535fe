// Health breaks, focus sessions and quiet mode, as their commands answer them.

/** The break kinds in the order every list and report uses. */
export const nudgeKinds = ["move", "eyes", "water", "stretch", "break"] as const;
export type NudgeKind = (typeof nudgeKinds)[number];

/** One kind's stored settings (`nudges_get`, `nudges_reset`). */
export type NudgeSetting = { kind: NudgeKind; enabled: boolean; intervalMinutes: number; timerSeconds: number };

/** One kind's status (`nudges_status`); `nextInMinutes` null when no time can be given, 0 when due. */
export type NudgeStatusItem = Omit<NudgeSetting, "timerSeconds"> & { nextInMinutes: number | null };

/** The user's answer to a check-in (`nudge_answer`). */
export type NudgeChoice = "done" | "later" | "skip" | "dismissed";

/** A skipped or dismissed check-in waiting on the missed list (`nudges_missed`). */
export type MissedBreak = { id: string; kind: NudgeKind; shownAt: string };

/** How a missed break was settled in place (`nudge_resolve_missed`). */
export type MissedChoice = "done" | "skip";

/** How a recovery break ended (`nudge_finish_missed`). */
export type RecoveryChoice = "done" | "skip" | "dismissed";

/** The answer to the end-of-day question (`day_end_answer`). */
export type DayEndChoice = "wrap" | "later" | "dismissed" | "resume";

/** Pause and quiet mode (`quiet_get`, `nudges_pause`). */
export type QuietState = {
  /** Epoch milliseconds at which the pause ends, while it lies ahead. */
  pausedUntilMs: number | null;
  dnd: boolean;
  /** "YYYY-MM-DDTHH:MM" while the day is wrapped up. */
  wrappedUntil: string | null;
};

/** A focus session (`focus_start`, `work_focus_start`, the work snapshot). */
export type FocusSession = { id: string; startedAt: string; plannedMinutes: number; taskId: string | null };
