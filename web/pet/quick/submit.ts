// What Enter does with a typed line: runs the command or saves the task, note
// or reminder, then answers with a bubble that offers a way back. A failed save
// never loses the line: it goes back into the box and the input opens again.
import { api, translate } from "../../shared";
import type { LineKey, LineValues } from "../../shared/personality";
import type { ReminderInput } from "../../shared";
import { describeDue, describeRepeat, type TypedReminderProposal } from "../../shared/reminders";
import type { BubbleInput } from "../bubbles/queue";
import { classifyTyped, lowered, occurrencesText, quickReminder, previewOf, type TypedKind } from "./typed";

export type TypedContext = {
  showNow: (bubble: BubbleInput) => number;
  showError: (failure: unknown) => void;
  sayLine: (key: LineKey, values?: LineValues | null, extra?: Partial<BubbleInput>) => void;
  /** The personality's line for a key, or null when it has none to say. */
  line: (key: LineKey, values?: LineValues | null) => string | null;
  /** Starts a focus session; resolves whether it started (a failure is already shown). */
  startFocus: (minutes: number) => Promise<boolean>;
  /** What the box holds now. */
  boxText: () => string;
  setBoxText: (text: string) => void;
  openInput: () => void;
  closeInput: () => void;
  showToast: (toast: { text: string; when: string | null }) => void;
  playSound: (name: string) => void;
  endOnboarding: () => void;
  dropQuestions: () => void;
  now: () => Date;
  defaultTime: () => string | undefined;
};

export function createTypedInput(ctx: TypedContext) {
  /** The line goes back into the box unless the user has typed something new there. */
  const giveBack = (text: string) => {
    if (ctx.boxText().trim() === "") ctx.setBoxText(text);
  };
  const failed = (text: string) => (failure: unknown) => {
    giveBack(text);
    ctx.openInput();
    ctx.showError(failure);
  };
  const editWith = (text: string) => {
    ctx.setBoxText(text);
    ctx.openInput();
  };
  const run = (work: () => Promise<unknown>, then?: () => void) => void work().then(() => then?.(), ctx.showError);

  /** Saves every occurrence of a parser result; resolves whether it was saved. */
  const saveTypedReminder = async (result: TypedReminderProposal, typed: string): Promise<boolean> => {
    const afterCall = result.moment === "afterCall";
    const items: ReminderInput[] = [{ due: result.due, repeat: result.repeat }, ...(result.also ?? [])].map((o) => ({
      text: result.title,
      due: o.due,
      repeat: o.repeat,
      afterCall,
    }));
    let created;
    try {
      created = await api.remindersCreateBatch(items);
    } catch (failure) {
      failed(typed)(failure);
      return false;
    }
    const ids = created.map((r) => r.id);
    const c = occurrencesText(result, ctx.now());
    ctx.showNow({
      text: `${result.title} · ${ctx.line("saved", { when: lowered(c) }) ?? c}`,
      face: "veryHappy",
      act: "nod",
      ttlMs: 4000,
      actions: [
        { label: translate("Undo"), onClick: () => run(() => api.remindersDeleteBatch(ids), () => ctx.sayLine("deleted")) },
        { label: translate("Edit"), onClick: () => run(() => api.remindersDeleteBatch(ids), () => editWith(typed)) },
      ],
    });
    return true;
  };

  const quick = (text: string, mode: "hour" | "tomorrow") => () => {
    ctx.setBoxText("");
    ctx.closeInput();
    void saveTypedReminder(quickReminder(text, mode, ctx.now(), ctx.defaultTime()), text);
  };

  /** A bubble that asks about the line; closing it leaves the line in the box. */
  const ask = (text: string, bubble: BubbleInput) => ctx.showNow({ ...bubble, question: text, onDismiss: () => giveBack(text) });

  /** Runs a command; true once it succeeded, a failure shown as an error bubble. */
  const command = (work: () => Promise<unknown>, shown = true) =>
    work().then(
      () => true,
      (failure) => {
        if (shown) ctx.showError(failure);
        return false;
      },
    );

  const act = async (r: TypedKind, n: string): Promise<boolean> => {
    switch (r.kind) {
      case "focus":
        return ctx.startFocus(r.minutes);
      case "focusStop": {
        const ok = await command(() => api.focusStop());
        if (ok) ctx.sayLine("focus_stopped");
        return ok;
      }
      case "today":
        return command(() => api.workspaceOpen("today"));
      case "work":
        return command(() => api.workOpen());
      case "notes":
        return command(() => api.workspaceOpen("notes"));
      case "settings":
        return command(() => api.settingsOpen(), false);
      case "task":
        try {
          const task = await api.workTaskCreate({ text: r.text, projectId: null, priority: false });
          ctx.showNow({
            text: translate("Task saved to All tasks."),
            face: "happy",
            actions: [
              { label: translate("Open"), primary: true, onClick: () => run(() => api.workspaceOpen("tasks")) },
              { label: translate("Undo"), onClick: () => run(() => api.workTaskAction(task.id, task.version, "delete")) },
            ],
          });
          return true;
        } catch (failure) {
          failed(n)(failure);
          return false;
        }
      case "note":
        try {
          const note = r.sticky
            ? await api.noteCreate({ title: "", text: r.text, projectId: null }, { color: null, sticky: true })
            : await api.noteCapture(r.text);
          const undo = { label: translate("Undo"), onClick: () => run(() => api.noteDelete(note.id)) };
          ctx.showNow({
            text: r.sticky ? translate("Stuck on your screen.") : translate("Note saved to Notes."),
            face: "happy",
            actions: r.sticky
              ? [undo]
              : [{ label: translate("Open"), primary: true, onClick: () => run(() => api.workspaceOpen("notes")) }, undo],
          });
          return true;
        } catch (failure) {
          failed(n)(failure);
          return false;
        }
      case "noTime":
        void api.counterBump("typed_note_fallback");
        ask(n, {
          text: ctx.line("needs_time", { text: r.text || n.trim() }) ?? translate("What time?"),
          face: "thinking",
          actions: [
            { label: translate("In 1 hour"), primary: true, onClick: quick(n, "hour") },
            { label: translate("Tomorrow"), onClick: quick(n, "tomorrow") },
          ],
        });
        editWith(`${n} `);
        return false;
      case "reminder":
        void api.counterBump("typed_reminder");
        return saveTypedReminder(r.result, n);
      case "unsure": {
        void api.counterBump("typed_low_confidence");
        const result = r.result;
        const when = result.repeat ? describeRepeat(result.repeat, result.due) : describeDue(result.due, ctx.now());
        ask(n, {
          text: ctx.line("unsure", { text: result.title, when: lowered(when) }) ?? `${result.title} · ${when}?`,
          face: "curious",
          actions: [
            { label: translate("Save"), primary: true, onClick: () => void saveTypedReminder(result, n) },
            { label: translate("Edit"), onClick: () => editWith(n) },
          ],
        });
        return false;
      }
      case "askTime":
        ask(n, {
          text: ctx.line("needs_time", { text: r.result.title }) ?? translate("What time?"),
          face: "thinking",
          actions: [
            { label: translate("In 1 hour"), primary: true, onClick: quick(n, "hour") },
            { label: translate("Edit"), onClick: () => editWith(`${n} `) },
          ],
        });
        editWith(`${n} `);
        return false;
      case "inPast":
        ask(n, {
          text: ctx.line("in_past") ?? translate("That time has passed."),
          face: "concerned",
          actions: [
            { label: translate("Edit"), primary: true, onClick: () => editWith(n) },
            { label: translate("Tomorrow"), onClick: quick(n, "tomorrow") },
          ],
        });
        return false;
    }
  };

  /**
   * Enter on the line. The "Done" toast of a sure line waits for its save or
   * command to succeed, so a failure never flashes "Done" first.
   */
  const submitTyped = async (n: string): Promise<void> => {
    if (n.trim() === "") return;
    ctx.playSound("send");
    ctx.setBoxText("");
    ctx.closeInput();
    ctx.endOnboarding();
    ctx.dropQuestions();
    const now = ctx.now();
    const r = classifyTyped(n, now, ctx.defaultTime());
    const p = previewOf(r, now);
    const ok = await act(r, n);
    if (ok && p.sure) ctx.showToast({ text: n, when: r.kind === "reminder" ? p.text : null });
  };

  return { submitTyped, saveTypedReminder, quickReminder: (text: string, mode: "hour" | "tomorrow") => quick(text, mode)() };
}

export type TypedInput = ReturnType<typeof createTypedInput>;
