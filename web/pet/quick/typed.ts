// What one typed line under Nilo means: a short command, a task, a note, or a
// reminder read by the shared parser; and the line that says what Enter will do.
import { translate } from "../../shared";
import {
  cleanReminderTitle,
  describeAfterCall,
  describeDue,
  describeRepeat,
  parseTypedReminder,
  toLocalMinute,
  type RepeatRule,
  type TypedReminderProposal,
} from "../../shared/reminders";

export type TypedKind =
  | { kind: "work" }
  | { kind: "task"; text: string }
  | { kind: "note"; text: string; sticky: boolean }
  | { kind: "notes" }
  | { kind: "focus"; minutes: number }
  | { kind: "focusStop" }
  | { kind: "today" }
  | { kind: "settings" }
  | { kind: "noTime"; text: string }
  | { kind: "askTime"; result: TypedReminderProposal }
  | { kind: "inPast"; result: TypedReminderProposal }
  | { kind: "reminder"; result: TypedReminderProposal }
  | { kind: "unsure"; result: TypedReminderProposal };

export type TypedPreview = { text: string; sure: boolean };

export const QUICK_INPUT_MAX = 500;
export const SURE_CONFIDENCE = 0.8;
const DEFAULT_TIME = "09:00";

const commands: ReadonlyArray<[RegExp, (m: RegExpExecArray) => TypedKind]> = [
  [/^(?:my\s+)?work$/i, () => ({ kind: "work" })],
  [/^task\s*:\s*(\S[\s\S]*)$/i, (m) => ({ kind: "task", text: m[1] })],
  [/^(note|sticky)\s*:\s*(\S[\s\S]*)$/i, (m) => ({ kind: "note", text: m[2], sticky: m[1].toLowerCase() === "sticky" })],
  [/^(?:my\s+)?notes$/i, () => ({ kind: "notes" })],
  [
    /^(?:start\s+)?focus(?:\s+(?:for\s+)?(\d{1,3})\s*(?:m|min|mins|minutes)?)?$/i,
    (m) => ({ kind: "focus", minutes: m[1] === undefined ? 25 : Math.min(180, Math.max(5, Number(m[1]))) }),
  ],
  [/^(?:(?:stop|end|cancel)\s+focus(?![a-z0-9])|[\s\S]*?(?<![a-z0-9])focus\s+(?:off|stop)$)/i, () => ({ kind: "focusStop" })],
  [/^(?:today|list|show\s+today|show\s+list|aaj\s+ka\s+list|my\s+list)$/i, () => ({ kind: "today" })],
  [/^settings$/i, () => ({ kind: "settings" })],
];

/** The meaning of a typed line; the parser runs only when no command matches. */
export function classifyTyped(text: string, now: Date, defaultTime: string = DEFAULT_TIME): TypedKind {
  const trimmed = text.trim();
  for (const [pattern, make] of commands) {
    const m = pattern.exec(trimmed);
    if (m) return make(m);
  }
  const result = parseTypedReminder(text, now, { defaultTime });
  if (result.kind === "note") return { kind: "noTime", text: result.text };
  if (result.flags.includes("needs_time")) return { kind: "askTime", result };
  if (result.flags.includes("in_past")) return { kind: "inPast", result };
  if (result.confidence >= SURE_CONFIDENCE) return { kind: "reminder", result };
  return { kind: "unsure", result };
}

type Occurrence = { due: string; repeat: RepeatRule | null };

function occurrenceText(o: Occurrence, afterCall: boolean, now: Date): string {
  if (afterCall) return describeAfterCall(o.due, now);
  return o.repeat ? describeRepeat(o.repeat, o.due) : describeDue(o.due, now);
}

/** How a parser result reads in a preview: its first time, and how many more follow. */
export function whenText(result: TypedReminderProposal, now: Date): string {
  const first = occurrenceText(result, result.moment === "afterCall", now);
  const more = result.also?.length ?? 0;
  return more > 0 ? translate("{0} + {1} more", [first, more]) : first;
}

const lowerable = ["Today", "Tomorrow", "Every", "Weekdays", "After"];

/** A phrase made to read inside a sentence: its leading day or repeat word in lower case. */
export function lowered(phrase: string): string {
  for (const word of lowerable) {
    for (const shown of new Set([word, translate(word)])) {
      if (shown && phrase.startsWith(shown) && !/[\p{L}\p{N}]/u.test(phrase.charAt(shown.length))) {
        return shown.toLowerCase() + phrase.slice(shown.length);
      }
    }
  }
  return phrase;
}

/** Every time a parser result asks for, in words: one, "{0} and {1}", or "{0} and {1} more times". */
export function occurrencesText(result: TypedReminderProposal, now: Date): string {
  const afterCall = result.moment === "afterCall";
  const all: Occurrence[] = [{ due: result.due, repeat: result.repeat }, ...(result.also ?? [])];
  const words = all.map((o) => occurrenceText(o, afterCall, now));
  if (words.length === 1) return words[0];
  if (words.length === 2) return translate("{0} and {1}", [words[0], lowered(words[1])]);
  return translate("{0} and {1} more times", [words[0], words.length - 1]);
}

/** What Enter will do with the line; null for a blank one. */
export function typedPreview(text: string, now: Date, defaultTime: string = DEFAULT_TIME): TypedPreview | null {
  if (text.trim() === "") return null;
  return previewOf(classifyTyped(text, now, defaultTime), now);
}

/** The preview of a line already classified. */
export function previewOf(r: TypedKind, now: Date): TypedPreview {
  const sure = (t: string): TypedPreview => ({ text: t, sure: true });
  const unsure = (t: string): TypedPreview => ({ text: t, sure: false });
  switch (r.kind) {
    case "focus":
      return sure(translate("Focus for {0} min", [r.minutes]));
    case "focusStop":
      return sure(translate("Stop focus"));
    case "today":
      return sure(translate("Open today's plan"));
    case "settings":
      return sure(translate("Open Settings"));
    case "work":
      return sure(translate("Open today's workspace"));
    case "task":
      return sure(translate("Save task · no reminder time"));
    case "note":
      return sure(r.sticky ? translate("Stick a note on the screen") : translate("Save to Notes"));
    case "notes":
      return sure(translate("Open Notes"));
    case "reminder":
      return sure(whenText(r.result, now));
    case "unsure":
      return unsure(`${whenText(r.result, now)}?`);
    case "askTime":
      return unsure(translate("Today · what time?"));
    case "inPast":
      return unsure(translate("That time has passed today"));
    case "noTime":
      return unsure(translate("No time yet · add one, like “at 5 pm”"));
  }
}

/** The due of a quick reminder: in an hour rounded up to five minutes, or tomorrow at the default time. */
export function quickReminderDue(mode: "hour" | "tomorrow", now: Date, defaultTime: string = DEFAULT_TIME): string {
  if (mode === "hour") {
    const at = new Date(now.getFullYear(), now.getMonth(), now.getDate(), now.getHours() + 1, now.getMinutes());
    at.setMinutes(Math.ceil(at.getMinutes() / 5) * 5);
    return toLocalMinute(at);
  }
  const m = /^(\d{1,2}):(\d{2})$/.exec(defaultTime);
  const [h, mi] = m && Number(m[1]) < 24 && Number(m[2]) < 60 ? [Number(m[1]), Number(m[2])] : [9, 0];
  return toLocalMinute(new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, h, mi));
}

/** The sure parser result a quick reminder saves. */
export function quickReminder(text: string, mode: "hour" | "tomorrow", now: Date, defaultTime?: string): TypedReminderProposal {
  return {
    kind: "reminder",
    title: cleanReminderTitle(text) || text.trim(),
    due: quickReminderDue(mode, now, defaultTime),
    repeat: null,
    confidence: 1,
    flags: [],
  };
}
