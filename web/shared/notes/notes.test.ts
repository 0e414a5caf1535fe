import { describe, expect, it } from "vitest";
import type { NoteRecord } from "../records";
import {
  charCount,
  checklistCounts,
  continuationPrefix,
  countWords,
  cutChars,
  editedLabel,
  joinWithSpace,
  noteCopyText,
  noteDeleteRequest,
  noteDisplayTitle,
  noteSnippet,
  openChecklistItems,
  parseNoteLine,
  remindPresets,
  splitLinePrefix,
  toggleCheckAt,
  toggleChecklistLine,
} from "./notes";

const note = (over: Partial<NoteRecord> = {}): NoteRecord => ({
  id: "n1",
  title: "",
  text: "",
  color: "plain",
  pinned: false,
  projectId: null,
  reminderId: null,
  reminderDue: null,
  sticky: false,
  stickyOnTop: true,
  stickyCollapsed: false,
  version: 1,
  createdAt: "2026-03-04T10:00:00.000Z",
  editedAt: "2026-03-04T10:00:00.000Z",
  deletedAt: null,
  ...over,
});

describe("parseNoteLine", () => {
  it.each([
    ["- [x] Milk", { kind: "check", done: true, text: "Milk", indent: 0 }],
    ["[ ]", { kind: "check", done: false, text: "" }],
    ["  * [X]  two", { kind: "check", done: true, text: " two", content: "two", indent: 2 }],
    ["[x]Milk", { kind: "text" }],
    ["-Milk", { kind: "text", content: "-Milk" }],
    ["1234. Word", { kind: "text" }],
    ["12) Word", { kind: "number", marker: "12)", text: "Word" }],
    ["  3. x", { kind: "number", indent: 2, marker: "3." }],
    ["• Word", { kind: "bullet", text: "Word" }],
    ["* Word", { kind: "bullet" }],
    ["- ", { kind: "bullet", text: "" }],
    ["   ", { kind: "blank", content: "" }],
    ["", { kind: "blank" }],
    ["  plain words ", { kind: "text", content: "plain words" }],
  ])("%j", (line, expected) => {
    expect(parseNoteLine(line, 4)).toMatchObject({ ...expected, index: 4 });
  });
});

describe("line operations", () => {
  it.each([
    ["  3) Word", "  4) "],
    ["- [x] done", "- [ ] "],
    ["   [ ] a", "   - [ ] "],
    ["• a", "• "],
    ["  * a", "  * "],
    ["plain", ""],
    ["", ""],
  ])("continuationPrefix(%j) is %j", (line, prefix) => {
    expect(continuationPrefix(line)).toBe(prefix);
  });

  it.each([
    ["  plain words", "- [ ] plain words"],
    ["  * Word", "  - [ ] Word"],
    ["1. Word", "- [ ] Word"],
    ["  - [x] Done", "  Done"],
    ["", "- [ ] "],
  ])("toggleChecklistLine(%j) is %j", (line, result) => {
    expect(toggleChecklistLine(line)).toBe(result);
  });

  it("splits the mark from the words and joins them back with one space", () => {
    expect(splitLinePrefix("  - [ ] Buy")).toEqual({ prefix: "  - [ ] ", content: "Buy" });
    expect(splitLinePrefix("12. x")).toEqual({ prefix: "12. ", content: "x" });
    expect(splitLinePrefix("words")).toEqual({ prefix: "", content: "words" });
    expect(joinWithSpace("- [ ]", "x")).toBe("- [ ] x");
    expect(joinWithSpace("- ", "x")).toBe("- x");
    expect(joinWithSpace("", "x")).toBe("x");
  });

  it("flips only a check line's first box", () => {
    const text = "a\n- [ ] b [x]\n* [X] c";
    expect(toggleCheckAt(text, 1)).toBe("a\n- [x] b [x]\n* [X] c");
    expect(toggleCheckAt(text, 2)).toBe("a\n- [ ] b [x]\n* [ ] c");
    expect(toggleCheckAt(text, 0)).toBe(text);
    expect(toggleCheckAt(text, 9)).toBe(text);
  });
});

describe("shown texts", () => {
  it("takes the title, else the first line with content", () => {
    expect(noteDisplayTitle(note({ title: "  Plan  " }))).toBe("Plan");
    expect(noteDisplayTitle(note({ text: "\n  \n- [ ] Milk\nmore" }))).toBe("Milk");
    expect(noteDisplayTitle(note({ text: " \n" }))).toBe("");
  });

  it("snippet leaves out the shown title and cuts at the limit without trailing space", () => {
    const second = `${"word ".repeat(27)}abcd${"x".repeat(61)}`.slice(0, 200);
    const snippet = noteSnippet(note({ text: `First\n${second}` }));
    expect(snippet.endsWith("…")).toBe(true);
    expect(charCount(snippet)).toBeLessThanOrEqual(140);
    expect(snippet.startsWith("word")).toBe(true);
    const spaced = noteSnippet(note({ text: `First\n${"a".repeat(138)} bbbbbbbbbb` }));
    expect(spaced).toBe(`${"a".repeat(138)}…`);
    expect(noteSnippet(note({ title: "T", text: "one\n\n- [ ] two" }))).toBe("one two");
  });

  it("never cuts an emoji in half", () => {
    const text = `${"a".repeat(138)}😀😀😀`;
    const snippet = noteSnippet(note({ text: `x\n${text}` }));
    expect(snippet).toBe(`${"a".repeat(138)}😀…`);
    expect(cutChars("😀😀😀", 2)).toBe("😀😀");
    expect(charCount("😀a")).toBe(2);
  });

  it("counts checklist items, open items and words", () => {
    const text = "- [x] a\n[ ] b\n  - [ ]   \n* [ ] Call Meera’s bank\nplain";
    expect(checklistCounts(text)).toEqual({ done: 1, total: 4 });
    expect(openChecklistItems(text)).toEqual(["b", "Call Meera’s bank"]);
    expect(countWords(text)).toBe(6);
    expect(countWords("- [x] well-known 3rd x")).toBe(3);
    expect(countWords("— …")).toBe(0);
  });

  it("copies the title and the text with an empty line between", () => {
    expect(noteCopyText(note({ title: " T ", text: "a\n" }))).toBe("T\n\na");
    expect(noteCopyText(note({ text: "a" }))).toBe("a");
    expect(noteCopyText(note({ title: "T" }))).toBe("T");
  });
});

describe("editedLabel", () => {
  const now = new Date(2026, 2, 4, 15, 30);
  const at = (y: number, mo: number, d: number, h: number, mi: number) => new Date(y, mo, d, h, mi).toISOString();
  it.each([
    [null, ""],
    ["nonsense", ""],
    [at(2026, 2, 4, 16, 0), "Just now"],
    [at(2026, 2, 4, 15, 29), "1 min ago"],
    [at(2026, 2, 4, 14, 31), "59 min ago"],
    [at(2026, 2, 4, 9, 5), "Today, 9:05 AM"],
    [at(2026, 2, 3, 23, 0), "Yesterday, 11:00 PM"],
    [at(2026, 1, 20, 8, 0), "20 Feb"],
    [at(2025, 11, 31, 8, 0), "31 Dec 2025"],
  ])("%s is %j", (instant, label) => {
    expect(editedLabel(instant, now)).toBe(label);
  });
});

describe("remindPresets", () => {
  it("16:59 on a Sunday: no next week (Monday is tomorrow)", () => {
    const presets = remindPresets(new Date(2026, 2, 8, 16, 59, 30), "08:30");
    expect(presets.map((p) => p.label)).toEqual(["In 1 hour", "This evening", "Tomorrow morning"]);
    expect(presets.map((p) => p.due)).toEqual(["2026-03-08T18:00", "2026-03-08T18:00", "2026-03-09T08:30"]);
  });
  it("17:00 on a Wednesday: no evening, next week on Monday", () => {
    const presets = remindPresets(new Date(2026, 2, 4, 17, 0), "09:00");
    expect(presets).toEqual([
      { label: "In 1 hour", due: "2026-03-04T18:00" },
      { label: "Tomorrow morning", due: "2026-03-05T09:00" },
      { label: "Next week", due: "2026-03-09T09:00" },
    ]);
  });
  it("rounds up to five minutes and reads a broken setting as 09:00", () => {
    const presets = remindPresets(new Date(2026, 2, 7, 10, 41), "soon");
    expect(presets[0].due).toBe("2026-03-07T11:45");
    expect(presets.at(-1)).toEqual({ label: "Next week", due: "2026-03-09T09:00" });
  });
});

describe("noteDeleteRequest", () => {
  it("describes words, checklist, sticky and reminder, ending with the backup notice", () => {
    const now = new Date("2026-03-04T12:00:00.000Z");
    const request = noteDeleteRequest(
      note({ text: "- [x] a\n- [ ] b c", sticky: true, reminderDue: "2026-03-04T18:00", editedAt: new Date(now.getTime() - 5 * 60_000).toISOString() }),
      now,
      async () => undefined,
    );
    expect(request.title).toBe("Delete this note?");
    expect(request.what).toBe("a");
    expect(request.details[0]).toBe("3 words, 1 of 2 checklist items done. Last edited 5 min ago.");
    expect(request.details[1]).toBe("Its sticky leaves your screen.");
    expect(request.details[2]).toMatch(/^Its reminder \(.+, 6:00 PM\) still comes;/);
    expect(request.details.at(-1)).toMatch(/^This can’t be undone\./);
    const bare = noteDeleteRequest(note({ title: "Go" }), now, async () => undefined);
    expect(bare.details).toHaveLength(2);
    expect(bare.details[0]).toMatch(/^1 word\. Last edited /);
    expect(noteDeleteRequest(note(), now, async () => undefined).what).toBe("Untitled note");
  });
});
