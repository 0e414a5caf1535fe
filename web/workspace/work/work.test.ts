import { describe, expect, it } from "vitest";
import type { WorkTask } from "../../shared";
import { BACKUP_NOTICE, taskDeleteRequest, tasksDeleteRequest } from "./deleteInfo";
import { projectNote, projectTone } from "./projectNote";
import { focusEndOf, sameFocusEnd } from "./useWorkSnapshot";

const task = (over: Partial<WorkTask>): WorkTask => ({
  id: "t",
  text: "Write the plan",
  projectId: null,
  completed: false,
  priority: false,
  version: 1,
  plannedFor: null,
  createdDay: "2024-03-01",
  completedOn: null,
  ...over,
});
const confirm = () => Promise.resolve();

describe("projectNote", () => {
  it.each([
    [{ checkpoint: "Stopped at pricing", nextStep: "Write the FAQ" }, "Stopped at pricing\n\nNext: Write the FAQ"],
    [{ checkpoint: "", nextStep: "Write the FAQ" }, "Next: Write the FAQ"],
    [{ checkpoint: "Stopped at pricing", nextStep: "" }, "Stopped at pricing"],
    [{ checkpoint: "", nextStep: "" }, ""],
  ])("%j reads %j", (project, note) => {
    expect(projectNote(project)).toBe(note);
  });

  it("gives projects their tone by place, the first one when not found", () => {
    const list = ["a", "b", "c", "d", "e", "f"].map((id) => ({ id }));
    expect(["a", "b", "f", "zz"].map((id) => projectTone(list, id))).toEqual(["violet", "sky", "violet", "violet"]);
  });
});

describe("delete confirmations", () => {
  it.each([
    [{ completed: true, completedOn: "2024-03-06" }, "Finished today."],
    [{ completed: true, completedOn: "2024-03-04" }, /^Finished on Mar 4\.$|^Finished on 4 Mar\.$/],
    [{ completed: true }, "Finished."],
    [{ plannedFor: "2024-03-06" }, "Not done yet. Planned for today."],
    [{ plannedFor: "2024-03-07" }, /^Not done yet\. Planned for (Mar 7|7 Mar)\.$/],
    [{}, "Not done yet."],
  ])("%j says %s", (over, status) => {
    const details = taskDeleteRequest(task(over), "2024-03-06", null, confirm).details ?? [];
    expect(details[0]).toMatch(status);
    expect(details.at(-1)).toBe(BACKUP_NOTICE);
  });

  it("names the project only when the page knows it, and the star", () => {
    const r = taskDeleteRequest(task({ projectId: "p", priority: true }), "2024-03-06", "Website", confirm);
    expect(r.details).toEqual(["Not done yet.", "Project: Website.", "Marked as important.", BACKUP_NOTICE]);
    expect(taskDeleteRequest(task({ projectId: "gone" }), "2024-03-06", null, confirm).details).toHaveLength(2);
  });

  it("lists at most five tasks of many", () => {
    const many = Array.from({ length: 7 }, (_, i) => task({ id: `${i}`, text: `t${i}` }));
    expect(tasksDeleteRequest(many, confirm)).toMatchObject({
      title: "Delete 7 tasks?",
      what: ["t0", "t1", "t2", "t3", "t4"],
      more: 2,
      confirmLabel: "Delete 7",
    });
    expect(tasksDeleteRequest(many.slice(0, 1), confirm)).toMatchObject({ title: "Delete 1 task?", more: 0 });
  });
});

describe("focus end", () => {
  it("is the start plus the planned minutes", () => {
    expect(focusEndOf({ id: "f", startedAt: "2024-03-06T10:00:00Z", plannedMinutes: 25, taskId: null })).toBe(
      Date.parse("2024-03-06T10:25:00Z"),
    );
    expect(focusEndOf(null)).toBeNull();
  });

  it.each([
    [null, null, true],
    [1000, null, false],
    [10_000, 11_500, true],
    [10_000, 11_999, true],
    [10_000, 12_000, false],
  ])("%s and %s count as the same end: %s", (a, b, same) => {
    expect(sameFocusEnd(a, b)).toBe(same);
    expect(sameFocusEnd(b, a)).toBe(same);
  });
});
