import { describe, expect, it } from "vitest";
import { applyAction } from "../../shared/usePanelStore";
import { dailyActions, initialDailyState, type DailyState } from "./dailyStore";

const start = (over: Partial<DailyState> = {}): DailyState => ({ ...initialDailyState({ text: "call Ana", project: "p1" }, 0), ...over });
const apply = applyAction as (a: typeof dailyActions, s: DailyState, t: keyof typeof dailyActions, p?: unknown) => DailyState;

describe("the Today panel's store", () => {
  // Each row: the state before, one change, and what must hold after.
  const cases: Array<{ name: string; from: Partial<DailyState>; type: keyof typeof dailyActions; payload?: unknown; after: Partial<DailyState> }> = [
    { name: "paging one list leaves the other where it is", from: { offsets: { today: 20, pending: 40 } }, type: "paged", payload: { which: "pending", at: 60 }, after: { offsets: { today: 20, pending: 60 } } },
    {
      name: "an added task empties the field, keeps the project and shows today's first page",
      from: { offsets: { today: 20, pending: 40 } },
      type: "taskAdded",
      payload: "Added to today.",
      after: { newText: "", newProject: "p1", offsets: { today: 0, pending: 40 }, notice: "Added to today." },
    },
  ];
  it.each(cases)("$name", ({ from, type, payload, after }) => {
    expect(apply(dailyActions, start(from), type, payload)).toMatchObject(after);
  });

  it("leaves the state as it is when a field is set to what it holds", () => {
    const s = start();
    expect(apply(dailyActions, s, "errorCleared")).toBe(s);
    expect(apply(dailyActions, s, "newText", "call Ana")).toBe(s);
  });
});
