// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { ConfirmDeleteDialog, reminderDeleteRequest, useConfirmDelete, type DeleteRequest } from "./confirmDelete";
import type { Reminder } from "./records";

// jsdom has the element but not its modal methods.
beforeAll(() => {
  HTMLDialogElement.prototype.showModal = function (this: HTMLDialogElement) {
    this.open = true;
  };
  HTMLDialogElement.prototype.close = function (this: HTMLDialogElement) {
    this.open = false;
  };
});
afterEach(cleanup);

const now = new Date(2026, 2, 2, 14, 20);
const base: Reminder = {
  id: "r1",
  text: "Call the doctor",
  due: "2026-03-02T15:00",
  repeat: null,
  status: "active",
  nextDue: "2026-03-02T15:00",
  snoozedUntil: null,
  afterCall: false,
};
const notice = "This can’t be undone. Daily backups on this laptop keep an older copy for up to 7 days.";

describe("reminderDeleteRequest", () => {
  it.each<[string, Partial<Reminder>, string[]]>([
    ["one-time", {}, ["Next: Today, 3:00 PM.", notice]],
    ["no time left", { nextDue: null }, ["Due now.", notice]],
    ["snoozed before its next time", { snoozedUntil: "2026-03-02T14:45" }, ["Next: Today, 2:45 PM.", notice]],
    ["after a call", { afterCall: true, nextDue: "2026-03-02T18:00" }, ["After your call · or 6:00 PM.", notice]],
    [
      "repeating",
      { due: "2026-03-02T09:00", repeat: { freq: "daily" }, nextDue: "2026-03-03T09:00" },
      ["Next: Tomorrow, 9:00 AM.", "Repeats: Every day at 9:00 AM. Deleting stops every future one.", notice],
    ],
  ])("%s", (_, patch, details) => {
    const request = reminderDeleteRequest({ ...base, ...patch }, now, () => Promise.resolve());
    expect(request).toMatchObject({ title: "Delete this reminder?", what: "Call the doctor", details });
  });
});

function Opener({ request }: { request: DeleteRequest }) {
  const [dialog, open] = useConfirmDelete();
  return (
    <>
      {dialog}
      <button type="button" onClick={() => open(request)}>
        open
      </button>
    </>
  );
}

describe("the delete question", () => {
  it("names the dialog by its title, lists five names and the rest as a count, and focuses Keep it", () => {
    const request: DeleteRequest = { title: "Delete 8 tasks?", what: ["a", "b", "c", "d", "e"], more: 3, onConfirm: () => Promise.resolve() };
    render(<ConfirmDeleteDialog request={request} onClose={() => undefined} />);
    const dialog = screen.getByRole("dialog", { name: "Delete 8 tasks?" });
    expect([...dialog.querySelectorAll(".confirm-what li")].map((li) => li.textContent)).toEqual(["a", "b", "c", "d", "e", "and 3 more"]);
    expect(document.activeElement?.textContent).toBe("Keep it");
  });

  it("shows one thing in quotes, closes on Keep it and on Escape without deleting", () => {
    let deleted = 0;
    const request: DeleteRequest = { title: "Delete this reminder?", what: "Water", onConfirm: async () => void deleted++ };
    render(<Opener request={request} />);
    fireEvent.click(screen.getByText("open"));
    expect(screen.getByText("“Water”")).toBeTruthy();
    fireEvent.click(screen.getByText("Keep it"));
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByText("open"));
    fireEvent(screen.getByRole("dialog"), new Event("cancel", { cancelable: true }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(deleted).toBe(0);
  });

  it.each([
    ["succeeds", () => Promise.resolve()],
    ["fails", () => Promise.reject("not found")],
  ])("says Deleting… while the action runs, stays open meanwhile, and closes when it %s", async (_, outcome) => {
    let finish: () => void = () => undefined;
    const request: DeleteRequest = {
      title: "Delete this reminder?",
      what: "Water",
      onConfirm: () => new Promise<void>((done) => (finish = done)).then(outcome),
    };
    render(<Opener request={request} />);
    fireEvent.click(screen.getByText("open"));
    await act(async () => {
      fireEvent.click(screen.getByText("Delete"));
    });
    expect(screen.getByText("Deleting…")).toBeTruthy();
    expect((screen.getByText("Keep it") as HTMLButtonElement).disabled).toBe(true);
    // Escape and the backdrop do nothing while it is busy.
    fireEvent(screen.getByRole("dialog"), new Event("cancel", { cancelable: true }));
    fireEvent.click(screen.getByRole("dialog"));
    expect(screen.getByRole("dialog")).toBeTruthy();
    await act(async () => {
      finish();
    });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
