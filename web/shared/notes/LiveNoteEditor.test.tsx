// @vitest-environment jsdom
import { cleanup, fireEvent, render } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LiveNoteEditor } from "./LiveNoteEditor";

afterEach(cleanup);

function setup(start: string) {
  const changes: Array<[string, boolean]> = [];
  function Host() {
    const [text, setText] = useState(start);
    return (
      <LiveNoteEditor
        text={text}
        onChange={(next, immediately) => {
          changes.push([next, immediately]);
          setText(next);
        }}
      />
    );
  }
  const view = render(<Host />);
  const rows = () => [...view.container.querySelectorAll("textarea")] as HTMLTextAreaElement[];
  const last = () => changes.at(-1)?.[0];
  const key = (line: number, key: string, caret: number | [number, number], extra: Record<string, boolean> = {}) => {
    const input = rows()[line];
    input.focus();
    const [from, to] = typeof caret === "number" ? [caret, caret] : caret;
    input.setSelectionRange(from, to);
    fireEvent.keyDown(input, { key, ...extra });
  };
  const type = (line: number, value: string, caret = value.length) => {
    const input = rows()[line];
    input.focus();
    fireEvent.change(input, { target: { value, selectionStart: caret, selectionEnd: caret } });
  };
  return { rows, changes, last, key, type, container: view.container };
}

describe("LiveNoteEditor", () => {
  it("shows each line's words without its mark", () => {
    const e = setup("- [x] Milk\n  2) two\n• dot\nplain");
    expect(e.rows().map((r) => r.value)).toEqual(["Milk", "two", "dot", "plain"]);
    const box = e.container.querySelector("[role=checkbox]")!;
    expect(box.getAttribute("aria-checked")).toBe("true");
    expect(box.getAttribute("aria-label")).toBe("Done. Mark not done");
    expect(e.rows()[0].getAttribute("aria-label")).toBe("To-do, done");
    expect(e.rows()[3].getAttribute("aria-label")).toBe("Note, line 4");
  });

  it.each([
    ["Enter continues a numbered line", "  3) Word", 0, "Enter", 4, {}, "  3) Word\n  4) "],
    ["Enter continues a checklist unchecked", "[x] done", 0, "Enter", 4, {}, "[x] done\n- [ ] "],
    ["Enter splits at the caret", "- ab", 0, "Enter", 1, {}, "- a\n- b"],
    ["Enter on an empty list line removes the mark", "a\n- ", 1, "Enter", 0, {}, "a\n"],
    ["Backspace at the start drops the mark", "  - [ ] x", 0, "Backspace", 0, {}, "x"],
    ["Backspace at the start of a text line joins it", "- a\nb", 1, "Backspace", 0, {}, "- ab"],
    ["Backspace on the first text line does nothing", "a", 0, "Backspace", 0, {}, undefined],
    ["Delete at the end joins the next line's words", "a\n- [ ] b", 0, "Delete", 1, {}, "ab"],
    ["Tab indents a list line", "- a", 0, "Tab", 0, {}, "  - a"],
    ["Shift+Tab removes up to two spaces", "   - a", 0, "Tab", 0, { shiftKey: true }, " - a"],
    ["Tab leaves a text line alone", "a", 0, "Tab", 0, {}, undefined],
    ["Ctrl+L makes a checklist line", "  plain", 0, "l", 0, { ctrlKey: true }, "- [ ] plain"],
    ["Ctrl+Enter turns a bullet into an item", "* x", 0, "Enter", 0, { ctrlKey: true }, "- [ ] x"],
  ])("%s", (_, text, line, name, caret, extra, result) => {
    const e = setup(text);
    e.key(line, name, caret, extra);
    expect(e.last()).toBe(result);
  });

  it("Ctrl+Enter and a click on the box flip the item and save at once", () => {
    const e = setup("- [ ] a\n- [x] b");
    e.key(0, "Enter", 0, { ctrlKey: true });
    expect(e.changes.at(-1)).toEqual(["- [x] a\n- [x] b", true]);
    fireEvent.click(e.container.querySelectorAll("[role=checkbox]")[1]);
    expect(e.changes.at(-1)).toEqual(["- [x] a\n- [ ] b", true]);
  });

  it("typing keeps the mark; a typed mark becomes the line's own", () => {
    const e = setup("- [ ] a\nb");
    e.type(0, "ab");
    expect(e.last()).toBe("- [ ] ab\nb");
    e.type(1, "- b", 2);
    expect(e.last()).toBe("- [ ] ab\n- b");
    expect(e.rows()[1].value).toBe("b");
  });

  it("a paste with line breaks becomes lines after the row, the caret after the pasted part", () => {
    const e = setup("- [ ] ab");
    e.type(0, "ax\ny\nzb", 6);
    expect(e.last()).toBe("- [ ] ax\ny\nzb");
    expect(e.rows()).toHaveLength(3);
    expect(document.activeElement).toBe(e.rows()[2]);
    expect(e.rows()[2].selectionStart).toBe(1);
  });

  it("moves the caret to the start of the new line after Enter", () => {
    const e = setup("- a");
    e.key(0, "Enter", 1);
    expect(document.activeElement).toBe(e.rows()[1]);
    expect(e.rows()[1].selectionStart).toBe(0);
  });

  it("ignores keys while an input method is composing", () => {
    const e = setup("- a");
    const input = e.rows()[0];
    input.focus();
    input.setSelectionRange(1, 1);
    fireEvent.keyDown(input, { key: "Enter", isComposing: true });
    expect(e.changes).toHaveLength(0);
  });

  it("reports leaving only when the focus goes outside", () => {
    const leave = vi.fn();
    const view = render(
      <>
        <LiveNoteEditor text={"a\nb"} onChange={() => undefined} onLeave={leave} />
        <button type="button">out</button>
      </>,
    );
    const [a, b] = view.container.querySelectorAll("textarea");
    fireEvent.blur(a, { relatedTarget: b });
    expect(leave).not.toHaveBeenCalled();
    fireEvent.blur(b, { relatedTarget: view.container.querySelector("button") });
    expect(leave).toHaveBeenCalledTimes(1);
  });
});
