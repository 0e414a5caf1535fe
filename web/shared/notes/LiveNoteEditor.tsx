// The line editor: one small text area per line, with the line's list mark
// (checkbox, bullet, number) drawn beside it and kept out of the typed text.
// Rows are memoised, so a keystroke re-renders only its own row even in a
// note of hundreds of lines.
import {
  memo,
  useCallback,
  useImperativeHandle,
  useLayoutEffect,
  useRef,
  useState,
  type ChangeEvent,
  type FocusEvent,
  type KeyboardEvent,
  type MouseEvent,
  type Ref,
} from "react";
import { translate } from "../i18n";
import { useLatest } from "../useLatest";
import {
  continuationPrefix,
  joinWithSpace,
  parseNoteLine,
  splitLinePrefix,
  toggleCheckAt,
  toggleChecklistLine,
} from "./notes";

export type LiveNoteEditorHandle = {
  focus: (at?: "start" | "end") => void;
  selectedText: () => string;
  toggleChecklist: () => void;
};

/** The keys of a note's title field: Enter, or the down arrow at its end, go on to the lines. */
export const titleKeys = (body: { readonly current: LiveNoteEditorHandle | null }) => (event: KeyboardEvent<HTMLInputElement>) => {
  const input = event.currentTarget;
  const atEnd = input.selectionStart === input.value.length && input.selectionEnd === input.value.length;
  if (event.key === "Enter" || (event.key === "ArrowDown" && atEnd)) {
    event.preventDefault();
    body.current?.focus("start");
  }
};

export type LiveNoteEditorProps = {
  text: string;
  onChange: (text: string, immediately: boolean) => void;
  placeholder?: string;
  label?: string;
  className?: string;
  handle?: Ref<LiveNoteEditorHandle>;
  onLeave?: () => void;
};

type Caret = { line: number; offset: number };

type RowProps = {
  line: string;
  index: number;
  single: boolean;
  placeholder: string;
  label: string;
  actions: RowActions;
};

type RowActions = {
  register: (index: number, element: HTMLTextAreaElement | null) => void;
  edit: (index: number, event: ChangeEvent<HTMLTextAreaElement>) => void;
  key: (index: number, event: KeyboardEvent<HTMLTextAreaElement>) => void;
  check: (index: number) => void;
  focused: (index: number) => void;
};

const Row = memo(function Row({ line, index, single, placeholder, label, actions }: RowProps) {
  const parsed = parseNoteLine(line, index);
  const { content } = splitLinePrefix(line);
  const indent = "indent" in parsed ? Math.min(parsed.indent, 12) * 0.6 : 0;
  let mark = null;
  let name: string;
  let hint = single ? placeholder : "";
  if (parsed.kind === "check") {
    mark = (
      <button
        type="button"
        role="checkbox"
        aria-checked={parsed.done}
        aria-label={parsed.done ? translate("Done. Mark not done") : translate("Mark done")}
        tabIndex={-1}
        className="note-line-box"
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => actions.check(index)}
      />
    );
    name = translate("To-do{0}", [parsed.done ? translate(", done") : ""]);
    if (!single) hint = translate("To-do");
  } else if (parsed.kind === "bullet" || parsed.kind === "number") {
    mark =
      parsed.kind === "bullet" ? (
        <span className="note-line-dot" aria-hidden="true" />
      ) : (
        <span className="note-line-number" aria-hidden="true">
          {parsed.marker}
        </span>
      );
    name = translate("List item");
    if (!single) hint = translate("List item");
  } else {
    name = translate("{0}, line {1}", [label, index + 1]);
  }
  const done = parsed.kind === "check" && parsed.done;
  return (
    <div
      className={`note-line note-line-${parsed.kind}${done ? " is-done" : ""}`}
      style={indent ? { paddingLeft: `${indent}em` } : undefined}
    >
      {mark}
      <div className="note-line-grow" data-value={content}>
        <textarea
          ref={(el) => actions.register(index, el)}
          className="note-line-input"
          rows={1}
          value={content}
          placeholder={hint}
          aria-label={name}
          spellCheck
          onChange={(e) => actions.edit(index, e)}
          onKeyDown={(e) => actions.key(index, e)}
          onFocus={() => actions.focused(index)}
          onSelect={() => actions.focused(index)}
        />
      </div>
    </div>
  );
});

function caretOf(value: string, position: number): { line: number; offset: number } {
  const before = value.slice(0, position);
  const breaks = before.split("\n");
  return { line: breaks.length - 1, offset: breaks[breaks.length - 1].length };
}

export function LiveNoteEditor({
  text,
  onChange,
  placeholder,
  label,
  className,
  handle,
  onLeave,
}: LiveNoteEditorProps) {
  const lines = text.split("\n");
  const shownPlaceholder = placeholder ?? translate("Start writing…");
  const shownLabel = label ?? translate("Note");
  const inputs = useRef<Array<HTMLTextAreaElement | null>>([]);
  const box = useRef<HTMLDivElement>(null);
  const pending = useRef<Caret | null>(null);
  const lastLine = useRef(0);
  const latest = useLatest({ lines, onChange, onLeave });

  const commit = useCallback((next: string[], caret: Caret | null, immediately = false) => {
    pending.current = caret;
    latest.current.onChange(next.join("\n"), immediately);
  }, [latest]);

  useLayoutEffect(() => {
    const caret = pending.current;
    if (!caret) return;
    pending.current = null;
    const input = inputs.current[caret.line];
    if (!input) return;
    const offset = Math.min(caret.offset, input.value.length);
    if (document.activeElement !== input) input.focus();
    input.setSelectionRange(offset, offset);
    lastLine.current = caret.line;
  });

  // One set of row actions for the editor's life, so the rows never draw again for new handlers.
  const [actions] = useState<RowActions>(() => ({
    register: (index, element) => {
      inputs.current[index] = element;
    },
    focused: (index) => {
      lastLine.current = index;
    },
    check: (index) => {
      const current = latest.current.lines.join("\n");
      latest.current.onChange(toggleCheckAt(current, index), true);
    },
    edit: (index, event) => {
      const all = [...latest.current.lines];
      const line = all[index] ?? "";
      const { prefix } = splitLinePrefix(line);
      const value = event.target.value;
      const position = event.target.selectionStart ?? value.length;
      if (value.includes("\n")) {
        // A paste (or Shift+Enter) with line breaks becomes lines of their own.
        const parts = value.split("\n");
        const first = joinWithSpace(prefix, parts[0]);
        all.splice(index, 1, first, ...parts.slice(1));
        const at = caretOf(value, position);
        const offset = at.line === 0 ? first.length - parts[0].length + at.offset - splitLinePrefix(first).prefix.length : at.offset - splitLinePrefix(parts[at.line]).prefix.length;
        commit(all, { line: index + at.line, offset: Math.max(0, offset) });
        return;
      }
      const next = joinWithSpace(prefix, value);
      all[index] = next;
      const nextPrefix = splitLinePrefix(next).prefix;
      if (nextPrefix !== prefix) {
        // A typed list mark moved the text out of the box: keep the caret after the same characters.
        const absolute = next.length - value.length + position;
        commit(all, { line: index, offset: Math.max(0, absolute - nextPrefix.length) });
        return;
      }
      commit(all, null);
    },
    key: (index, event) => {
      if (event.nativeEvent.isComposing) return;
      const all = [...latest.current.lines];
      const line = all[index] ?? "";
      const { prefix, content } = splitLinePrefix(line);
      const input = event.currentTarget;
      const start = input.selectionStart ?? 0;
      const end = input.selectionEnd ?? start;
      const ctrl = event.ctrlKey || event.metaKey;
      const kind = parseNoteLine(line, index).kind;
      const isList = prefix !== "";
      const place = (next: string[], caret: Caret, immediately = false) => {
        event.preventDefault();
        commit(next, caret, immediately);
      };
      switch (event.key) {
        case "Enter": {
          if (ctrl) {
            if (kind === "check") {
              all[index] = toggleCheckAt(line, 0);
              return place(all, { line: index, offset: start }, true);
            }
            all[index] = toggleChecklistLine(line);
            const shift = splitLinePrefix(all[index]).content.length - content.length;
            return place(all, { line: index, offset: Math.max(0, start + shift) });
          }
          if (event.shiftKey || event.altKey) return;
          if (isList && content.trim() === "") {
            all[index] = "";
            return place(all, { line: index, offset: 0 });
          }
          const carry = continuationPrefix(line);
          all.splice(index, 1, prefix + content.slice(0, start), carry + content.slice(end));
          return place(all, { line: index + 1, offset: 0 });
        }
        case "Backspace": {
          if (start !== 0 || end !== 0) return;
          if (isList) {
            all[index] = content;
            return place(all, { line: index, offset: 0 });
          }
          if (index === 0) return;
          const above = all[index - 1];
          const joinAt = splitLinePrefix(above).content.length;
          all.splice(index - 1, 2, above + content);
          return place(all, { line: index - 1, offset: joinAt });
        }
        case "Delete": {
          if (start !== end || end !== content.length || index >= all.length - 1) return;
          all.splice(index, 2, line + splitLinePrefix(all[index + 1]).content);
          return place(all, { line: index, offset: content.length });
        }
        case "ArrowUp":
        case "ArrowDown": {
          if (event.shiftKey) return;
          const up = event.key === "ArrowUp";
          const target = index + (up ? -1 : 1);
          if (target < 0 || target >= all.length) return;
          const lineHeight = Number.parseFloat(getComputedStyle(input).lineHeight) || 20;
          const oneLine = input.scrollHeight <= lineHeight * 1.6;
          const atEdge = up ? start === 0 && end === 0 : start === content.length && end === content.length;
          if (!oneLine && !atEdge) return;
          event.preventDefault();
          const to = inputs.current[target];
          if (!to) return;
          const offset = Math.min(start, to.value.length);
          to.focus();
          to.setSelectionRange(offset, offset);
          lastLine.current = target;
          return;
        }
        case "Tab": {
          if (!isList || ctrl) return;
          if (event.shiftKey) {
            const removed = line.startsWith("  ") ? 2 : line.startsWith(" ") ? 1 : 0;
            all[index] = line.slice(removed);
          } else {
            all[index] = `  ${line}`;
          }
          return place(all, { line: index, offset: start });
        }
        default:
          if (ctrl && !event.shiftKey && !event.altKey && event.key.toLowerCase() === "l") {
            all[index] = toggleChecklistLine(line);
            const shift = splitLinePrefix(all[index]).content.length - content.length;
            return place(all, { line: index, offset: Math.max(0, start + shift) });
          }
      }
    },
  }));

  useImperativeHandle(
    handle,
    () => ({
      focus: (at = "end") => {
        const count = latest.current.lines.length;
        const line = at === "start" ? 0 : count - 1;
        const input = inputs.current[line];
        if (!input) return;
        const offset = at === "start" ? 0 : input.value.length;
        input.focus();
        input.setSelectionRange(offset, offset);
        lastLine.current = line;
      },
      selectedText: () => {
        const input = inputs.current[lastLine.current];
        if (!input) return "";
        return input.value
          .slice(input.selectionStart ?? 0, input.selectionEnd ?? 0)
          .replace(/\s+/g, " ")
          .trim();
      },
      toggleChecklist: () => {
        const all = [...latest.current.lines];
        const index = Math.min(lastLine.current, all.length - 1);
        all[index] = toggleChecklistLine(all[index]);
        commit(all, { line: index, offset: splitLinePrefix(all[index]).content.length });
      },
    }),
    [commit, latest],
  );

  const onBlur = (event: FocusEvent<HTMLDivElement>) => {
    const to = event.relatedTarget as Node | null;
    if (to && box.current?.contains(to)) return;
    latest.current.onLeave?.();
  };
  const onMouseDown = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    event.preventDefault();
    const index = latest.current.lines.length - 1;
    const input = inputs.current[index];
    if (!input) return;
    input.focus();
    input.setSelectionRange(input.value.length, input.value.length);
    lastLine.current = index;
  };

  // The rows' inputs are registered as they mount; the list is as long as the lines.
  useLayoutEffect(() => {
    inputs.current.length = lines.length;
  }, [lines.length]);
  const single = lines.length === 1;
  return (
    <div ref={box} className={`note-lines${className ? ` ${className}` : ""}`} onBlur={onBlur} onMouseDown={onMouseDown}>
      {lines.map((line, index) => (
        <Row
          key={index}
          line={line}
          index={index}
          single={single}
          placeholder={shownPlaceholder}
          label={shownLabel}
          actions={actions}
        />
      ))}
    </div>
  );
}
