import { describe, expect, it } from "vitest";
import { applyAction } from "../../shared/usePanelStore";
import { commandLineActions, type CommandLine } from "./commandLine";

type Line = CommandLine<string>;
const actions = commandLineActions<Line, string>();
const apply = applyAction as (a: typeof actions, s: Line, t: keyof typeof actions, p?: unknown) => Line;
const shown: Line = { notice: "Done.", undo: "reopen t1", error: null };

describe("the work pages' notice and error line", () => {
  // Each row: the state before, one change, and what must hold after.
  const cases: Array<{ name: string; from: Line; type: keyof typeof actions; payload?: unknown; after: Line }> = [
    { name: "a notice without an Undo drops the last one's", from: shown, type: "told", payload: { notice: "Saved." }, after: { notice: "Saved.", undo: null, error: null } },
    { name: "a done task's notice offers its Undo", from: { notice: "", undo: null, error: null }, type: "told", payload: { notice: "Done.", undo: "reopen t2" }, after: { notice: "Done.", undo: "reopen t2", error: null } },
    { name: "a command that goes through drops the Undo but keeps the notice", from: shown, type: "succeeded", after: { notice: "Done.", undo: null, error: null } },
    { name: "dismissing the notice drops its Undo", from: shown, type: "dismissed", after: { notice: "", undo: null, error: null } },
    { name: "a failure keeps the notice beside its sentence", from: shown, type: "failed", payload: "The task changed meanwhile.", after: { ...shown, error: "The task changed meanwhile." } },
  ];
  it.each(cases)("$name", ({ from, type, payload, after }) => {
    expect(apply(actions, from, type, payload)).toEqual(after);
  });
});
