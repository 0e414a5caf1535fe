// The words of the quick menu and the reminders panel: the menu's status line,
// the day tile, a reminder's time text and the missed breaks by kind.
import { translate, type DailySnapshot, type MissedBreak, type NudgeKind, type NudgeStatusItem, type PetState, type QuietState, type Reminder } from "../../shared";
import type { IconName } from "../../shared";
import { breakWord } from "../../shared/personality";
import { reminderEffectiveTime } from "../../shared/confirmDelete";
import { describeRepeat, formatClockTime, fromLocalMinute } from "../../shared/reminders";
import { clockTime, relativeTimeText } from "../../shared/voice";

export type StatusHeader = { text: string; icon: IconName };

const kindIcons: Record<NudgeKind, IconName> = { move: "move", eyes: "eye", water: "drop", stretch: "stretch", break: "clock" };

/** The menu's status line: focus, quiet mode, a pause, else the next health break. */
export function statusHeader(
  status: readonly NudgeStatusItem[] | null,
  quiet: QuietState | null,
  pet: PetState,
  now: number,
): StatusHeader | null {
  if (pet.focus) {
    return { text: translate("Focus · about {0} min left", [Math.max(1, Math.round((pet.focus.endsAtMs - now) / 60_000))]), icon: "target" };
  }
  if (quiet ? quiet.dnd : pet.dnd) return { text: translate("Quiet mode · reminders wait as a badge"), icon: "moon" };
  const pausedUntil = quiet ? quiet.pausedUntilMs : pet.nudgesPausedUntilMs;
  if (pausedUntil !== null && pausedUntil > now) {
    return { text: translate("Break reminders paused until {0}", [clockTime(new Date(pausedUntil))]), icon: "pause" };
  }
  if (!status || status.length === 0) return null;
  let next: NudgeStatusItem | null = null;
  for (const item of status) {
    if (item.nextInMinutes !== null && (next === null || item.nextInMinutes < (next.nextInMinutes as number))) next = item;
  }
  if (!next) return { text: translate("All health breaks are off"), icon: "bell" };
  const word = breakWord(next.kind);
  const minutes = next.nextInMinutes as number;
  const text =
    minutes === 0
      ? translate("Next reminder: {0} · due now", [word])
      : translate("Next reminder: {0} {1}", [word, relativeTimeText(minutes, new Date(now))]);
  return { text, icon: kindIcons[next.kind] };
}

export type DayTile = { title: string; line: string; page: "today" | "review"; icon: IconName };

/** The menu's wide tile for the day's work, by the day's phase. */
export function dayTile(snapshot: DailySnapshot | null, wrapTime: boolean): DayTile {
  if (!snapshot) return { title: translate("Today"), line: translate("Your tasks for today"), page: "today", icon: "sun" };
  const { todayTotal, done, pendingTotal, plan } = snapshot;
  const left = todayTotal - done;
  if (wrapTime && plan.reviewed) {
    return {
      title: translate("Day ended"),
      line: plan.nextStep.trim() ? translate("Tomorrow: {0}", [plan.nextStep.trim()]) : translate("Rest well. See you tomorrow."),
      page: "today",
      icon: "moon",
    };
  }
  if (wrapTime) {
    const line =
      left > 0
        ? translate("{0} still open · move {1} to tomorrow", [left, translate(left === 1 ? "it" : "them")])
        : todayTotal > 0
          ? translate("All done! Nice work today.")
          : translate("Leave a note for tomorrow");
    return { title: translate("End my day"), line, page: "review", icon: "moon" };
  }
  if (todayTotal > 0) {
    const next = snapshot.today.find((t) => !t.completed);
    return { title: translate("Today"), line: next ? translate("Next: {0}", [next.text]) : translate("All done! Add more, or take it easy."), page: "today", icon: "sun" };
  }
  return {
    title: translate("Today"),
    line: pendingTotal > 0 ? translate("{0} not finished from earlier days", [pendingTotal]) : translate("Nothing planned yet · add a task"),
    page: "today",
    icon: "sun",
  };
}

/** The line under a reminder: its time, with the after-call or repeat words. */
export function reminderTimeText(r: Reminder, now: Date): string {
  const t = reminderEffectiveTime(r);
  if (!t) {
    const due = fromLocalMinute(r.due);
    const today = due.toDateString() === now.toDateString();
    return today ? formatClockTime(due) : due.toLocaleDateString("en-US", { month: "short", day: "numeric" });
  }
  const time = formatClockTime(fromLocalMinute(t));
  if (r.afterCall) return translate("After call · or {0}", [time]);
  if (r.repeat) {
    const phrase = describeRepeat(r.repeat, r.due);
    const at = phrase.indexOf(" at ");
    return `${time} · ${at >= 0 ? phrase.slice(0, at) : phrase}`;
  }
  return time;
}

export const missedLabels: Record<NudgeKind, string> = {
  move: "Move",
  eyes: "Rest your eyes",
  water: "Drink water",
  stretch: "Stretch",
  break: "Take a break",
};

export type MissedGroup = { kind: NudgeKind; ids: string[] };

/** Missed breaks by kind, in the order each kind first appears. */
export function missedGroups(missed: readonly MissedBreak[]): MissedGroup[] {
  const groups = new Map<NudgeKind, string[]>();
  for (const m of missed) {
    const ids = groups.get(m.kind) ?? [];
    ids.push(m.id);
    groups.set(m.kind, ids);
  }
  return [...groups].map(([kind, ids]) => ({ kind, ids }));
}

export { reminderDeleteRequest } from "../../shared/confirmDelete";
