// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import type { WorkProject, WorkTask } from "../../shared";
import { ConfirmDeleteDialog, type DeleteRequest } from "../../shared/confirmDelete";
import { projectDeleteRequest, taskDeleteRequest } from "./deleteInfo";

beforeAll(() => {
  HTMLDialogElement.prototype.showModal = function (this: HTMLDialogElement) {
    this.open = true;
  };
  HTMLDialogElement.prototype.close = function (this: HTMLDialogElement) {
    this.open = false;
  };
});
afterEach(cleanup);

const confirm = () => Promise.resolve();
const task: WorkTask = {
  id: "t",
  text: "Write the plan",
  projectId: null,
  completed: false,
  priority: false,
  version: 1,
  plannedFor: null,
  createdDay: "2024-03-01",
  completedOn: null,
};
const project: WorkProject = { id: "p", name: "Website", checkpoint: "", nextStep: "", version: 1, updatedAt: "2024-03-01T09:00:00Z", openTasks: 2, doneTasks: 0 };

describe("deleting one task or one project", () => {
  it.each<[string, DeleteRequest, string]>([
    ["a task", taskDeleteRequest(task, "2024-03-06", null, confirm), "“Write the plan”"],
    ["a project", projectDeleteRequest(project, confirm), "“Website”"],
  ])("%s is named once, in quotes, not as a list of one", (_, request, quoted) => {
    render(<ConfirmDeleteDialog request={request} onClose={() => undefined} />);
    const dialog = screen.getByRole("dialog");
    expect(dialog.querySelector("p.confirm-what")?.textContent).toBe(quoted);
    expect(dialog.querySelector("ul.confirm-what")).toBeNull();
  });
});
