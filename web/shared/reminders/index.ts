// Typed-text reminders and reminder phrases, shared by every page that takes typed text.
export { parseTypedReminder } from "./parseTypedReminder";
export { cleanReminderTitle } from "./cleanReminderTitle";
export { describeRepeat, describeDue, describeAfterCall, ordinal } from "./phrases";
export { formatClockTime, toLocalMinute, fromLocalMinute } from "./localTime";
export { TextScanner } from "./TextScanner";
export type {
  RepeatRule,
  ReminderFlag,
  AlsoDue,
  TypedReminder,
  TypedReminderProposal,
  TypedNote,
  ParseOptions,
  Translate,
} from "./types";
