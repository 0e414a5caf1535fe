// Shapes shared by the typed-text parser, the reminder phrases and the pages.

/** A reminder's repeat rule as the native side reads and writes it ("freq" first). */
export type RepeatRule =
  | { freq: "daily" }
  | { freq: "weekdays" }
  | { freq: "weekly"; weekday: number }
  | { freq: "monthly"; day: number }
  | { freq: "interval"; minutes: number };

/** What the parser assumed or could not settle, in the order it was raised. */
export type ReminderFlag =
  | "used_default_time"
  | "assumed_am"
  | "assumed_pm"
  | "no_title"
  | "needs_time"
  | "in_past";

/** A further due time of the same sentence ("at 9 and 21", "mon and thu"). */
export interface AlsoDue {
  due: string;
  repeat: RepeatRule | null;
}

export interface TypedReminderProposal {
  kind: "reminder";
  title: string;
  /** Floating local date-time "YYYY-MM-DDTHH:MM". */
  due: string;
  repeat: RepeatRule | null;
  confidence: number;
  flags: ReminderFlag[];
  also?: AlsoDue[];
  moment?: "afterCall";
}

export interface TypedNote {
  kind: "note";
  text: string;
  confidence: number;
}

export type TypedReminder = TypedReminderProposal | TypedNote;

export interface ParseOptions {
  /** The setting defaultTime, "HH:MM"; 09:00 when absent or unreadable. */
  defaultTime?: string;
}

/** Same call shape as the shared translate: English text as key, numbered values. */
export type Translate = (text: string, ...args: Array<string | number>) => string;
