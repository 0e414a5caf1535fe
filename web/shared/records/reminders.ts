// Reminders as their commands answer them.
import type { RepeatRule } from "../reminders/types";

export type { RepeatRule };

export type Reminder = {
  id: string;
  text: string;
  /** "YYYY-MM-DDTHH:MM": the time asked for, the anchor of the repeat rule. */
  due: string;
  repeat: RepeatRule | null;
  status: "active" | "done";
  nextDue: string | null;
  snoozedUntil: string | null;
  afterCall: boolean;
};

/** One item of `reminders_create_batch`. */
export type ReminderInput = { text: string; due: string; repeat?: RepeatRule | null; afterCall?: boolean };

/** The today list (`reminders_today`). */
export type RemindersToday = { open: Reminder[]; upcoming: Reminder[]; done: Reminder[]; laterCount: number };
