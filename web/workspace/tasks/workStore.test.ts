import { describe, expect, it } from "vitest";
import { applyAction } from "../../shared/usePanelStore";
import { initialWorkState, workActions, type WorkState } from "./workStore";

const start = (over: Partial<WorkState> = {}): WorkState => ({ ...initialWorkState(undefined), ...over });
const apply = applyAction as (a: typeof workActions, s: WorkState, t: keyof typeof workActions, p?: unknown) => WorkState;

describe("the All tasks and Projects panel's store", () => {
  // Each row: the state before, one change, and what must hold after.
  const cases: Array<{ name: string; from: Partial<WorkState>; type: keyof typeof workActions; payload?: unknown; after: Partial<WorkState> }> = [
    {
      name: "an empty add bar follows the chosen project",
      from: { selected: "p1", newProject: "p1", offset: 40, picked: new Set(["t1"]), renameText: "Old" },
      type: "projectChosen",
      payload: "p2",
      after: { selected: "p2", newProject: "p2", offset: 0, picked: new Set(), renameText: null },
    },
    { name: "a typed task keeps the project picked for it", from: { newText: "write", newProject: "p1" }, type: "projectChosen", payload: null, after: { selected: null, newProject: "p1" } },
    { name: "All empties an untyped add bar's project", from: { newProject: "p1" }, type: "projectChosen", payload: null, after: { newProject: "" } },
    { name: "ticking adds to the picked tasks", from: { picked: new Set(["t1"]) }, type: "picked", payload: { id: "t2", on: true }, after: { picked: new Set(["t1", "t2"]) } },
    { name: "unticking takes one away", from: { picked: new Set(["t1", "t2"]) }, type: "picked", payload: { id: "t1", on: false }, after: { picked: new Set(["t2"]) } },
    { name: "another page picks nothing", from: { picked: new Set(["t1"]), offset: 0 }, type: "paged", payload: 20, after: { offset: 20, picked: new Set() } },
    {
      name: "a task added to another project takes the filter along",
      from: { selected: "p1", showDone: true, offset: 20, newText: "write" },
      type: "taskAdded",
      payload: { notice: "Task added.", projectId: "p2" },
      after: { selected: "p2", showDone: false, offset: 0, newText: "", notice: "Task added." },
    },
    { name: "a task added under All stays under All", from: { selected: null }, type: "taskAdded", payload: { notice: "Task added.", projectId: "p2" }, after: { selected: null } },
    { name: "a changed task closes its own edit form", from: { editing: "t1" }, type: "taskChanged", payload: { id: "t1", notice: "Task updated." }, after: { editing: null, notice: "Task updated." } },
    { name: "a changed task leaves another's edit form open", from: { editing: "t2" }, type: "taskChanged", payload: { id: "t1", notice: "Task updated." }, after: { editing: "t2" } },
    {
      name: "deleting some of the picked tasks keeps the failure beside the count",
      from: { picked: new Set(["t1", "t2"]) },
      type: "pickedDeleted",
      payload: { notice: "1 task deleted.", error: "The task changed meanwhile." },
      after: { picked: new Set(), notice: "1 task deleted.", error: "The task changed meanwhile." },
    },
    {
      name: "a new project opens with its form closed",
      from: { newProjectName: "Website", selected: null },
      type: "projectCreated",
      payload: { id: "p3", notice: "Project created." },
      after: { newProjectName: null, selected: "p3", newProject: "p3", notice: "Project created." },
    },
    { name: "a deleted project leaves the add bar", from: { selected: "p1", newProject: "p1" }, type: "projectDeleted", payload: { id: "p1", notice: "Project deleted." }, after: { selected: null, newProject: "" } },
    { name: "deleting a project keeps another in the add bar", from: { selected: "p1", newProject: "p2" }, type: "projectDeleted", payload: { id: "p1", notice: "Project deleted." }, after: { newProject: "p2" } },
  ];
  it.each(cases)("$name", ({ from, type, payload, after }) => {
    expect(apply(workActions, start(from), type, payload)).toMatchObject(after);
  });
});
