// The note text grammar and the helpers built on it. The native side keeps a
// note's text as typed; checklists, bullets and numbered lines exist only here,
// so the Notes page and the sticky-note page must read them the same way.
import { translate } from "../i18n";
import { describeDue, formatClockTime, fromLocalMinute, toLocalMinute } from "../reminders";
import type { NoteRecord } from "../records";

export type ParsedLine =
  | { kind: "check"; index: number; indent: number; done: boolean; text: string; content: string }
  | { kind: "number"; index: number; indent: number; marker: string; text: string; content: string }
  | { kind: "bullet"; index: number; indent: number; text: string; content: string }
  | { kind: "text"; index: number; text: string; content: string }
  | { kind: "blank"; index: number; content: string };

const CHECK = /^(\s*)(?:[-*]\s+)?\[([ xX])\](?:\s(.*))?$/;
const NUMBER = /^(\s*)(\d{1,3})([.)])\s+(.*)$/;
const BULLET = /^(\s*)([-*•])\s+(.*)$/;

export function parseNoteLine(line: string, index: number): ParsedLine {
  let m = CHECK.exec(line);
  if (m) {
    const text = m[3] ?? "";
    return { kind: "check", index, indent: m[1].length, done: m[2] !== " ", text, content: text.trim() };
  }
  m = NUMBER.exec(line);
  if (m) return { kind: "number", index, indent: m[1].length, marker: m[2] + m[3], text: m[4], content: m[4].trim() };
  m = BULLET.exec(line);
  if (m) return { kind: "bullet", index, indent: m[1].length, text: m[3], content: m[3].trim() };
  if (/\S/.test(line)) return { kind: "text", index, text: line, content: line.trim() };
  return { kind: "blank", index, content: "" };
}

export const parseNote = (text: string): ParsedLine[] => text.split("\n").map(parseNoteLine);

// ---- characters as the native side counts them (code points) ----

/** The number of characters as the native side counts them: a pair of surrogates is one. */
export const charCount = (text: string): number => {
  let n = 0;
  for (const _ of text) n += 1;
  return n;
};

/** The first `limit` characters, never half of a surrogate pair (which the native reader refuses). */
export function cutChars(text: string, limit: number): string {
  if (text.length <= limit) return text;
  let out = "";
  let n = 0;
  for (const ch of text) {
    if (n === limit) break;
    out += ch;
    n += 1;
  }
  return out;
}

// ---- shown texts ----

type Words = Pick<NoteRecord, "title" | "text">;

export function noteDisplayTitle(note: Words): string {
  const title = note.title.trim();
  if (title) return title;
  for (const line of note.text.split("\n")) {
    const content = parseNoteLine(line, 0).content;
    if (content) return content;
  }
  return "";
}

export function noteSnippet(note: Words, limit = 140): string {
  const contents = parseNote(note.text)
    .map((l) => l.content)
    .filter((c) => c !== "");
  if (!note.title.trim()) contents.shift();
  let joined = "";
  for (const content of contents) {
    joined = joined ? `${joined} ${content}` : content;
    if (charCount(joined) > limit) break;
  }
  if (charCount(joined) <= limit) return joined;
  return `${cutChars(joined, limit - 1).trimEnd()}…`;
}

export function checklistCounts(text: string): { done: number; total: number } {
  let done = 0;
  let total = 0;
  for (const line of parseNote(text)) {
    if (line.kind !== "check") continue;
    total += 1;
    if (line.done) done += 1;
  }
  return { done, total };
}

export function openChecklistItems(text: string): string[] {
  return parseNote(text)
    .filter((l) => l.kind === "check" && !l.done && l.content !== "")
    .map((l) => l.content);
}

export function toggleCheckAt(text: string, index: number): string {
  const lines = text.split("\n");
  const line = lines[index];
  if (line === undefined || parseNoteLine(line, index).kind !== "check") return text;
  lines[index] = line.replace(/\[([ xX])\]/, (_, mark: string) => (mark === " " ? "[x]" : "[ ]"));
  return lines.join("\n");
}

const BOX_AT_START = /^\s*(?:[-*]\s+)?\[[ xX]\]/;
const WORD = /[\p{L}\p{N}][\p{L}\p{N}'’-]*/gu;

export function countWords(text: string): number {
  let n = 0;
  for (const line of text.split("\n")) n += line.replace(BOX_AT_START, "").match(WORD)?.length ?? 0;
  return n;
}

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const dayNumber = (d: Date) => Math.floor(Date.UTC(d.getFullYear(), d.getMonth(), d.getDate()) / 86_400_000);

export function editedLabel(instant: string | null | undefined, now: Date): string {
  const date = new Date(instant ?? "");
  if (!instant || Number.isNaN(date.getTime())) return "";
  const ago = now.getTime() - date.getTime();
  if (ago < 60_000) return translate("Just now");
  if (ago < 3_600_000) return translate("{0} min ago", Math.floor(ago / 60_000));
  const days = dayNumber(now) - dayNumber(date);
  if (days === 0) return translate("Today, {0}", formatClockTime(date));
  if (days === 1) return translate("Yesterday, {0}", formatClockTime(date));
  const day = `${date.getDate()} ${MONTHS[date.getMonth()]}`;
  return date.getFullYear() === now.getFullYear() ? day : `${day} ${date.getFullYear()}`;
}

export type RemindPreset = { label: string; due: string };

function atTime(day: Date, hhmm: string): Date {
  const m = /^(\d{1,2}):(\d{2})$/.exec(hhmm);
  const hour = m ? Math.min(23, Number(m[1])) : 9;
  const minute = m ? Math.min(59, Number(m[2])) : 0;
  return new Date(day.getFullYear(), day.getMonth(), day.getDate(), hour, minute, 0, 0);
}

export function remindPresets(now: Date, defaultTime = "09:00"): RemindPreset[] {
  const presets: RemindPreset[] = [];
  const hour = new Date(now.getTime() + 3_600_000);
  hour.setSeconds(0, 0);
  const over = hour.getMinutes() % 5;
  if (over) hour.setMinutes(hour.getMinutes() + 5 - over);
  presets.push({ label: translate("In 1 hour"), due: toLocalMinute(hour) });
  if (now.getHours() < 17) presets.push({ label: translate("This evening"), due: toLocalMinute(atTime(now, "18:00")) });
  const tomorrow = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
  presets.push({ label: translate("Tomorrow morning"), due: toLocalMinute(atTime(tomorrow, defaultTime)) });
  const untilMonday = ((8 - now.getDay()) % 7) || 7;
  if (untilMonday !== 1) {
    const monday = new Date(now.getFullYear(), now.getMonth(), now.getDate() + untilMonday);
    presets.push({ label: translate("Next week"), due: toLocalMinute(atTime(monday, defaultTime)) });
  }
  return presets;
}

export function noteCopyText(note: Words): string {
  return [note.title.trim(), note.text.trim()].filter((part) => part !== "").join("\n\n");
}

/** Puts the note's words on the clipboard; fails, never throws, where the clipboard cannot be written. */
export function copyNote(note: Words): Promise<void> {
  try {
    return navigator.clipboard.writeText(noteCopyText(note));
  } catch (failure) {
    return Promise.reject(failure);
  }
}

import { backupNotice } from "../confirmDelete";
export { backupNotice };

const lowerFirst = (text: string) => (text ? text.charAt(0).toLowerCase() + text.slice(1) : text);

export const wordsLabel = (n: number) => (n === 1 ? translate("1 word") : translate("{0} words", n));

export type NoteDeleteRequest = {
  title: string;
  what: string;
  details: string[];
  onConfirm: () => Promise<unknown>;
};

export function noteDeleteRequest(
  note: NoteRecord,
  now: Date,
  onConfirm: () => Promise<unknown>,
): NoteDeleteRequest {
  const words = countWords(`${note.title}\n${note.text}`);
  const { done, total } = checklistCounts(note.text);
  const details = [
    translate("{0}{1}. Last edited {2}.", [
      wordsLabel(words),
      total > 0 ? translate(", {0} of {1} checklist items done", done, total) : "",
      lowerFirst(editedLabel(note.editedAt, now)),
    ]),
  ];
  if (note.sticky) details.push(translate("Its sticky leaves your screen."));
  if (note.reminderDue)
    details.push(
      translate("Its reminder ({0}) still comes; remove it first if you don’t want it.", [
        describeDue(fromLocalMinute(note.reminderDue), now, translate),
      ]),
    );
  details.push(translate(backupNotice));
  return {
    title: translate("Delete this note?"),
    what: noteDisplayTitle(note) || translate("Untitled note"),
    details,
    onConfirm,
  };
}

export { lowerFirst };

// ---- line operations of the editor ----

export function splitLinePrefix(line: string): { prefix: string; content: string } {
  const parsed = parseNoteLine(line, 0);
  if (parsed.kind === "check" || parsed.kind === "bullet" || parsed.kind === "number") {
    const prefix = line.slice(0, line.length - parsed.text.length);
    return { prefix, content: parsed.text };
  }
  return { prefix: "", content: line };
}

export function joinWithSpace(prefix: string, content: string): string {
  if (prefix === "" || /\s$/.test(prefix)) return prefix + content;
  return `${prefix} ${content}`;
}

export function continuationPrefix(line: string): string {
  const parsed = parseNoteLine(line, 0);
  const indent = " ".repeat(parsed.kind === "check" || parsed.kind === "bullet" || parsed.kind === "number" ? parsed.indent : 0);
  if (parsed.kind === "check") return `${indent}- [ ] `;
  if (parsed.kind === "bullet") return `${line.slice(0, parsed.indent)}${line.trimStart().charAt(0)} `;
  if (parsed.kind === "number") {
    const number = Number.parseInt(parsed.marker, 10) + 1;
    return `${line.slice(0, parsed.indent)}${number}${parsed.marker.slice(-1)} `;
  }
  return "";
}

export function toggleChecklistLine(line: string): string {
  const parsed = parseNoteLine(line, 0);
  if (parsed.kind === "check") return line.slice(0, parsed.indent) + parsed.content;
  if (parsed.kind === "bullet" || parsed.kind === "number") return `${line.slice(0, parsed.indent)}- [ ] ${parsed.content}`;
  return `- [ ] ${line.trimStart()}`;
}
