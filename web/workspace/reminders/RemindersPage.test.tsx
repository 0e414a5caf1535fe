// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { Reminder } from "../../shared";

const fake = vi.hoisted(() => ({
  reminders: [] as Reminder[] | null,
  error: null as string | null,
  retried: 0,
  sent: [] as unknown[][],
  prefs: {} as Record<string, unknown>,
}));

vi.mock("../../shared", async (original) => {
  const real = await original<typeof import("../../shared")>();
  return {
    ...real,
    useLiveQuery: (query: () => unknown) => {
      const isPrefs = String(query).includes("prefsGet");
      const retry = () => void fake.retried++;
      return isPrefs
        ? [fake.prefs, retry, null]
        : [fake.reminders, retry, fake.error];
    },
    api: {
      remindersActive: () => Promise.resolve([]),
      prefsGet: () => Promise.resolve(fake.prefs),
      prefsSet: (patch: unknown) => {
        fake.sent.push(["prefsSet", patch]);
        return Promise.resolve(fake.prefs);
      },
      reminderDelete: (id: string) => {
        fake.sent.push(["reminderDelete", id]);
        return Promise.resolve(null);
      },
    },
  };
});

import { RemindersPage } from "./RemindersPage";

beforeAll(() => {
  HTMLDialogElement.prototype.showModal = function (this: HTMLDialogElement) {
    this.open = true;
  };
  HTMLDialogElement.prototype.close = function (this: HTMLDialogElement) {
    this.open = false;
  };
});
beforeEach(() => {
  fake.reminders = [];
  fake.error = null;
  fake.retried = 0;
  fake.sent = [];
  fake.prefs = {
    snoozeMinutes: 10,
    defaultTime: "09:00",
    shortcut: "Ctrl+Shift+Space",
    navigationShortcuts: { today: "Ctrl+Alt+D", tasks: "Ctrl+Alt+T", notes: "Ctrl+Alt+N" },
  };
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const show = () => render(<RemindersPage notify={() => undefined} fail={() => undefined} />);

describe("RemindersPage", () => {
  it.each([
    [new Date(2026, 2, 5, 14, 20), "2026-03-05", "15:00"],
    [new Date(2026, 2, 5, 23, 30), "2026-03-06", "00:00"],
  ])("opened at %s starts the new reminder at %s %s", (now, date, time) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(now);
    show();
    expect((document.querySelector("input[type=date]") as HTMLInputElement).value).toBe(date);
    expect((document.querySelector("input[type=time]") as HTMLInputElement).value).toBe(time);
  });

  it("a failed load shows the error with Try again, which asks both lists again", () => {
    fake.reminders = null;
    fake.error = "database is busy after an earlier crash";
    show();
    expect(screen.getByRole("alert").textContent).toContain("database is busy after an earlier crash");
    fireEvent.click(screen.getByText("Try again"));
    expect(fake.retried).toBe(2);
  });

  it("lists by time with the count, and deletes only after the question", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 2, 2, 14, 20));
    const base = { due: "2026-03-02T18:00", repeat: null, status: "active" as const, snoozedUntil: null, afterCall: false };
    fake.reminders = [
      { ...base, id: "b", text: "Later", nextDue: "2026-03-03T09:00" },
      { ...base, id: "a", text: "Soon", nextDue: "2026-03-02T18:00" },
    ];
    show();
    expect(screen.getByRole("heading", { name: "Upcoming (2)" })).toBeTruthy();
    expect([...document.querySelectorAll(".reminder-title")].map((e) => e.textContent)).toEqual(["Soon", "Later"]);
    fireEvent.click(screen.getAllByText("Delete")[1]);
    const dialog = screen.getByRole("dialog", { name: "Delete this reminder?" });
    expect(dialog.textContent).toContain("Next: Tomorrow, 9:00 AM.");
    expect(fake.sent).toEqual([]);
    await act(async () => {
      fireEvent.click(dialog.querySelector(".is-danger")!);
    });
    expect(fake.sent).toEqual([["reminderDelete", "b"]]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("the quick-add shortcut is changed by pressing the keys, and a combination in use is refused", async () => {
    const notify = vi.fn();
    const fail = vi.fn();
    render(<RemindersPage notify={notify} fail={fail} />);
    const press = async (code: string) => {
      fireEvent.click(screen.getByRole("button", { name: "Shortcut Ctrl+Shift+Space. Click to change" }));
      const capture = screen.getByRole("button", { name: "Press the new shortcut, or Esc to cancel" });
      await act(async () => {
        fireEvent.keyDown(capture, { key: "x", code, ctrlKey: true, altKey: true });
      });
    };
    await press("KeyT");
    expect(fail).toHaveBeenCalledWith("that shortcut is already assigned to another action");
    expect(fake.sent).toEqual([]);
    await press("KeyR");
    expect(fake.sent).toEqual([["prefsSet", { shortcut: "Ctrl+Alt+R" }]]);
    expect(notify).toHaveBeenCalledWith({ text: "Shortcut is now Ctrl+Alt+R" });
    // Quick add is the one shortcut that cannot be turned off.
    expect(screen.queryByRole("button", { name: "Disable" })).toBeNull();
  });
});
