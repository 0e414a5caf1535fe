// The open note: its toolbar, the sheet with title and lines, and the footer.
// One instance per note, so the draft (and its last save) belongs to one note.
import { useDeferredValue, useEffect, useEffectEvent, useMemo, useRef, useState } from "react";
import { api, Icon, retranslate, translate, type NoteProject, type NoteRecord } from "../../shared";
import { describeDue, fromLocalMinute, toLocalMinute } from "../../shared/reminders";
import {
  ColorSwatches,
  LiveNoteEditor,
  MenuItem,
  Popover,
  checklistCounts,
  countWords,
  cutChars,
  editedLabel,
  lowerFirst,
  copyNote,
  noteDisplayTitle,
  openChecklistItems,
  remindPresets,
  titleKeys,
  useNoteDraft,
  wordsLabel,
  type LiveNoteEditorHandle,
} from "../../shared/notes";
import { ProjectSelect } from "../controls";
import { navigate } from "../frame/pages";

export const STICKY_LIMIT = 8;
const TASKS_AT_ONCE = 20;
const TASK_TEXT_MAX = 500;
const TITLE_MAX = 200;
const CAPTION_MAX = 40;

export type Notice = { text: string; tone: "normal" | "error"; action?: { label: string; run: () => void } };

export type NoteEditorProps = {
  note: NoteRecord;
  projects: readonly NoteProject[];
  busy: boolean;
  stickyCount: number;
  narrow: boolean;
  defaultTime: string;
  focusTitle: boolean;
  onTitleFocused: () => void;
  run: <T>(action: () => Promise<T>, success?: (answer: T) => void) => void;
  onRecord: (record: NoteRecord) => void;
  onTouched: () => void;
  onClose: () => void;
  onDuplicate: (record: NoteRecord) => void;
  notify: (notice: Notice) => void;
};

export function NoteEditor(props: NoteEditorProps) {
  const { note, projects, busy, stickyCount, narrow, defaultTime, run, onRecord, onTouched, notify } = props;
  const draft = useNoteDraft(note, onRecord);
  const body = useRef<LiveNoteEditorHandle>(null);
  const title = useRef<HTMLInputElement>(null);
  const [custom, setCustom] = useState("");
  const words = draft.draft;

  const focusTitle = useEffectEvent(() => {
    if (!props.focusTitle) return;
    title.current?.focus();
    props.onTitleFocused();
  });
  // Only when a new editor asks for it.
  useEffect(() => focusTitle(), []);

  const change = (patch: Partial<typeof words>, immediately = false) => {
    onTouched();
    draft.change(patch, immediately);
  };
  // An action that saves first goes on whatever the save's outcome: a failure shows in the save state.
  const saved = () => draft.save().catch(() => false);

  const shownTitle = noteDisplayTitle(words);
  // The counts read every line: in a long note they follow the typing a frame later, never holding up a key.
  const countedText = useDeferredValue(words.text);
  const countedTitle = useDeferredValue(words.title);
  const { done, total } = useMemo(() => checklistCounts(countedText), [countedText]);
  const wordCount = useMemo(() => countWords(`${countedTitle}\n${countedText}`), [countedTitle, countedText]);
  const full = stickyCount >= STICKY_LIMIT;
  const now = new Date();
  const edited = editedLabel(note.editedAt, now);

  const setColor = (color: NoteRecord["color"]) => run(() => api.noteSet(note.id, { color }), onRecord);
  const pin = () => run(() => api.noteSet(note.id, { pinned: !note.pinned }), onRecord);
  const stick = () =>
    run(
      async () => {
        await saved();
        return api.noteSticky(note.id, true);
      },
      (record) => {
        if (record) onRecord(record);
        notify({ text: translate("Stuck on your screen. Drag it anywhere; it stays until you take it off."), tone: "normal" });
      },
    );
  const raise = () => run(() => api.noteSticky(note.id, true), (record) => record && onRecord(record));
  const takeOff = () =>
    run(
      async () => {
        await saved();
        return api.noteSticky(note.id, false);
      },
      (record) => {
        if (record) onRecord(record);
        else props.onClose();
      },
    );
  const remind = (due: string) =>
    run(
      async () => {
        await saved();
        return api.noteRemind(note.id, due);
      },
      (record) => {
        onRecord(record);
        notify({
          text: translate("Nilo will remind you {0}.", [lowerFirst(describeDue(fromLocalMinute(due), new Date(), translate))]),
          tone: "normal",
        });
      },
    );
  const unremind = () =>
    run(
      () => api.noteUnremind(note.id),
      (record) => {
        onRecord(record);
        notify({ text: translate("Reminder removed."), tone: "normal" });
      },
    );
  const makeTasks = () => {
    const selected = body.current?.selectedText() ?? "";
    const items = (selected ? [selected] : openChecklistItems(words.text)).slice(0, TASKS_AT_ONCE);
    if (items.length === 0) {
      notify({ text: translate("Add checklist items first, or select some words to make one task."), tone: "normal" });
      return;
    }
    const projectId = words.projectId;
    run(
      async () => {
        await saved();
        for (const item of items) {
          await api.workTaskCreate({ text: cutChars(item, TASK_TEXT_MAX), projectId, priority: false });
        }
        return items.length;
      },
      (made) =>
        notify({
          text: made === 1 ? translate("Task added to All tasks.") : translate("{0} tasks added to All tasks.", made),
          tone: "normal",
          action: { label: translate("Open"), run: () => navigate("tasks") },
        }),
    );
  };
  const copy = () =>
    copyNote(words).then(
      () => notify({ text: translate("Copied. Paste it anywhere."), tone: "normal" }),
      () => notify({ text: translate("Couldn’t copy. Select the text and press Ctrl+C."), tone: "error" }),
    );
  const duplicate = () =>
    run(
      async () => {
        await saved();
        return api.noteDuplicate(note.id);
      },
      (record) => {
        props.onDuplicate(record);
        notify({ text: translate("Copy made. You are now in the copy."), tone: "normal" });
      },
    );

  const openCount = useMemo(() => openChecklistItems(countedText).length, [countedText]);
  const caption = cutChars(shownTitle || translate("this note"), CAPTION_MAX);
  const presets = remindPresets(now, defaultTime);

  return (
    <section className={`note-editor note-color-${note.color}`} aria-label={shownTitle || translate("Untitled note")}>
      <div className="note-toolbar" role="toolbar" aria-label={translate("Note")}>
        {narrow ? (
          <button type="button" className="note-tool note-back" onClick={props.onClose}>
            <Icon name="back" size={16} />
            {translate("Notes")}
          </button>
        ) : null}
        <Popover
          label={translate("Note color")}
          className="note-tool"
          align="start"
          disabled={busy}
          trigger={<span className={`note-dot note-color-${note.color}${note.color === "plain" ? " is-plain" : ""}`} />}
        >
          {() => (
            <ColorSwatches
              label={translate("Note color")}
              value={note.color}
              onPick={(color) => {
                if (color !== note.color) setColor(color);
              }}
            />
          )}
        </Popover>
        <button
          type="button"
          className={`note-tool${note.pinned ? " is-on" : ""}`}
          aria-pressed={note.pinned}
          aria-label={note.pinned ? translate("Unpin") : translate("Pin to the top of the list")}
          title={note.pinned ? translate("Unpin") : translate("Pin to the top of the list")}
          disabled={busy}
          onClick={pin}
        >
          <Icon name="pin" size={16} />
        </button>
        <button
          type="button"
          className="note-tool"
          aria-label={translate("Checklist (Ctrl+L)")}
          title={translate("Checklist (Ctrl+L)")}
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => body.current?.toggleChecklist()}
        >
          <Icon name="checklist" size={16} />
        </button>
        <span className="note-toolbar-gap" />
        {note.sticky ? (
          <>
            <button type="button" className="note-tool is-labelled" title={translate("Bring the sticky to the front")} disabled={busy} onClick={raise}>
              <Icon name="sticky" size={16} />
              {translate("On screen")}
            </button>
            <button type="button" className="note-tool is-labelled" disabled={busy} onClick={takeOff}>
              <Icon name="close" size={16} />
              {translate("Take off")}
            </button>
          </>
        ) : (
          <button
            type="button"
            className="note-tool is-labelled"
            title={
              full
                ? translate("Up to {0} stickies fit on the screen. Take one off first", [STICKY_LIMIT])
                : translate("Keep this note on your screen, on top of other windows")
            }
            disabled={busy || full}
            onClick={stick}
          >
            <Icon name="sticky" size={16} />
            {translate("Stick on screen")}
          </button>
        )}
        <Popover
          label={note.reminderDue ? translate("Reminder: {0}", [describeDue(fromLocalMinute(note.reminderDue), now, translate)]) : translate("Remind me about this note")}
          className={`note-tool is-labelled${note.reminderDue ? " is-on" : ""}`}
          disabled={busy}
          menuClassName="note-remind-menu"
          trigger={
            <>
              <Icon name="bell" size={16} />
              {note.reminderDue ? describeDue(fromLocalMinute(note.reminderDue), now, translate) : translate("Remind me")}
            </>
          }
        >
          {(close) => (
            <>
              <p className="popover-caption">
                {translate("Nilo reminds you about “")}
                {caption}
                {"”"}
              </p>
              {presets.map((preset) => (
                <MenuItem
                  key={preset.label}
                  icon="clock"
                  hint={describeDue(fromLocalMinute(preset.due), now, translate)}
                  onSelect={() => remind(preset.due)}
                >
                  {preset.label}
                </MenuItem>
              ))}
              <div className="popover-separator" />
              <form
                className="note-remind-custom"
                onSubmit={(e) => {
                  e.preventDefault();
                  if (!custom) return;
                  close();
                  remind(custom);
                }}
              >
                <input
                  type="datetime-local"
                  className="field"
                  aria-label={translate("Pick a day and time")}
                  title={translate("Pick a day and time")}
                  min={toLocalMinute(now)}
                  value={custom}
                  onChange={(e) => setCustom(e.target.value.slice(0, 16))}
                />
                <button type="submit" className="action-button" disabled={!custom}>
                  {translate("Set")}
                </button>
              </form>
              {note.reminderDue ? (
                <>
                  <div className="popover-separator" />
                  <MenuItem icon="close" onSelect={unremind}>
                    {translate("Remove reminder")}
                  </MenuItem>
                </>
              ) : null}
            </>
          )}
        </Popover>
        <Popover label={translate("More")} className="note-tool" disabled={busy} trigger={<Icon name="more" size={16} />}>
          {() => (
            <>
              <MenuItem
                icon="checklist"
                hint={openCount > 0 ? translate("{0} open items", openCount) : translate("from selection")}
                onSelect={makeTasks}
              >
                {translate("Make tasks")}
              </MenuItem>
              <MenuItem icon="copy" onSelect={copy}>
                {translate("Copy text")}
              </MenuItem>
              <MenuItem icon="note" onSelect={duplicate}>
                {translate("Make a copy")}
              </MenuItem>
            </>
          )}
        </Popover>
      </div>
      {draft.merged ? (
        <div className="note-merged" role="status">
          <Icon name="info" size={14} />
          <span>{translate("This note was also changed in another window. Your version here was kept.")}</span>
          <button type="button" className="icon-button" aria-label={translate("Dismiss message")} onClick={draft.dismissMerged}>
            <Icon name="close" size={14} />
          </button>
        </div>
      ) : null}
      <div className="note-sheet">
        <input
          ref={title}
          className="note-title"
          placeholder={translate("Title")}
          aria-label={translate("Title")}
          value={words.title}
          onChange={(e) => change({ title: cutChars(e.target.value, TITLE_MAX) })}
          onKeyDown={(e) => titleKeys(body)(e)}
          onBlur={() => void draft.save()}
        />
        <LiveNoteEditor
          handle={body}
          text={words.text}
          className="note-body"
          onChange={(text, immediately) => change({ text }, immediately)}
          onLeave={() => void draft.save()}
        />
      </div>
      <footer className="note-footer">
        <ProjectSelect
          projects={projects}
          value={words.projectId}
          label={translate("Project")}
          onChange={(projectId) => change({ projectId: projectId || null }, true)}
        />
        <span className="note-stats">
          {edited ? (
            <span>
              {translate("Edited")} {lowerFirst(edited)}
            </span>
          ) : null}
          <span>{wordsLabel(wordCount)}</span>
          {total > 0 ? <span>{translate("{0} of {1} done", done, total)}</span> : null}
        </span>
        <span className={`note-save-state is-${draft.status}`} role="status">
          {draft.status === "saving" ? (
            translate("Saving…")
          ) : draft.status === "failed" ? (
            <>
              {translate("Not saved:")} {retranslate(draft.error)}{" "}
              <button type="button" className="link-button" onClick={() => void draft.save()}>
                {translate("Try again")}
              </button>
            </>
          ) : (
            <>
              <Icon name="check" size={13} />
              {translate("Saved")}
            </>
          )}
        </span>
      </footer>
    </section>
  );
}
