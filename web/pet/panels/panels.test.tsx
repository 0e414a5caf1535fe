// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";

const fake = vi.hoisted(() => ({
  calls: [] as string[],
  today: { open: [], upcoming: [], done: [], laterCount: 0 } as Record<string, unknown>,
  missed: [] as unknown[],
  quietFails: false,
  listeners: [] as Array<(scope: unknown) => void>,
}));

vi.mock("../../shared", async (original) => {
  const actual = await original<typeof import("../../shared")>();
  const answer = <T,>(name: string, value: T) => {
    fake.calls.push(name);
    return Promise.resolve(value);
  };
  return {
    ...actual,
    subscribeEvent: (_: string, handler: (scope: unknown) => void) => {
      fake.listeners.push(handler);
      return () => undefined;
    },
    api: {
      nudgesStatus: () => answer("nudges_status", [{ kind: "water", enabled: true, intervalMinutes: 45, nextInMinutes: 20 }]),
      quietGet: () => {
        fake.calls.push("quiet_get");
        return fake.quietFails ? Promise.reject("no") : Promise.resolve({ dnd: false, pausedUntilMs: null, wrappedUntil: null });
      },
      dailySnapshot: () => answer("daily_snapshot", null),
      remindersToday: () => answer("reminders_today", fake.today),
      nudgesMissed: () => answer("nudges_missed", fake.missed),
      remindersClearList: () => answer("reminders_clear_list", undefined),
      reminderComplete: () => answer("reminder_complete", undefined),
      reminderUndoComplete: () => answer("reminder_undo_complete", undefined),
    },
  };
});

import { startPetState } from "../../shared";
import { MENU_IDLE_MS, QuickMenu, type QuickMenuProps } from "./QuickMenu";
import { RemindersPanel } from "./RemindersPanel";

const flush = () => act(async () => undefined);

function menu(extra: Partial<QuickMenuProps> = {}) {
  const props: QuickMenuProps = {
    pet: startPetState,
    hours: null,
    left: 2,
    keys: { add: "Ctrl+Shift+Space", today: "Ctrl+Alt+T", sticky: "Ctrl+Alt+N", general: "Ctrl+Alt+S" },
    onClose: vi.fn(),
    onAdd: vi.fn(),
    onToday: vi.fn(),
    onWork: vi.fn(),
    onSticky: vi.fn(),
    onSettings: vi.fn(),
    onPause: vi.fn(),
    onQuiet: vi.fn(),
    onFocus: vi.fn(),
    onFocusStop: vi.fn(),
    ...extra,
  };
  const view = render(<QuickMenu {...props} />);
  return { props, view };
}

beforeEach(() => {
  fake.calls = [];
  fake.listeners = [];
  fake.quietFails = false;
  fake.missed = [];
  fake.today = { open: [], upcoming: [], done: [], laterCount: 0 };
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("QuickMenu", () => {
  it("loads its three answers once per opening, whatever happens inside", async () => {
    const { view } = menu();
    await flush();
    fireEvent.click(screen.getByText("Pause break reminders"));
    fireEvent.keyDown(screen.getByRole("group", { name: "Quick menu" }), { key: "Escape" });
    view.rerender(<QuickMenu {...menu().props} />);
    await flush();
    expect(fake.calls.sort()).toEqual(["daily_snapshot", "daily_snapshot", "nudges_status", "nudges_status", "quiet_get", "quiet_get"]);
  });

  it("shows the next break and key hints, and runs an item then closes", async () => {
    const { props } = menu();
    await flush();
    expect(screen.getByText("Next reminder: water in 20 min")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Reminders, 2 left" })).toBeTruthy();
    expect(document.body.textContent).toContain("Ctrl+Shift+Space");
    fireEvent.click(screen.getByText("Add a reminder"));
    expect(props.onClose).toHaveBeenCalledTimes(1);
    expect(props.onAdd).toHaveBeenCalledTimes(1);
  });

  it("with quiet_get failing, shows quiet mode from the pet state", async () => {
    fake.quietFails = true;
    menu({ pet: { ...startPetState, dnd: true } });
    await flush();
    expect(screen.getByText("Quiet mode · reminders wait as a badge")).toBeTruthy();
  });

  it("pauses for the rest of today: 30 minutes at 23:30", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 2, 10, 23, 30));
    const { props } = menu();
    await flush();
    fireEvent.click(screen.getByText("Pause break reminders"));
    expect(props.onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText("For the rest of today"));
    expect(props.onPause).toHaveBeenCalledWith(30);
  });

  it("Escape on a sub-page goes back, on the main page closes", async () => {
    const { props } = menu();
    await flush();
    fireEvent.click(screen.getByText("Start focus session"));
    const group = screen.getByRole("group", { name: "Quick menu" });
    expect(group.getAttribute("data-page")).toBe("focus");
    fireEvent.keyDown(group, { key: "Escape" });
    expect(group.getAttribute("data-page")).toBe("main");
    expect(props.onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(group, { key: "Escape" });
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it("arrows move through the buttons, wrapping round", async () => {
    menu();
    await flush();
    const group = screen.getByRole("group", { name: "Quick menu" });
    const buttons = [...group.querySelectorAll("button")];
    buttons[0].focus();
    fireEvent.keyDown(group, { key: "ArrowUp" });
    expect(document.activeElement).toBe(buttons[buttons.length - 1]);
    fireEvent.keyDown(group, { key: "ArrowDown" });
    expect(document.activeElement).toBe(buttons[0]);
  });

  it("closes itself after a quiet while, never under the pointer", async () => {
    vi.useFakeTimers();
    const { props } = menu();
    const group = screen.getByRole("group", { name: "Quick menu" });
    fireEvent.pointerEnter(group);
    act(() => vi.advanceTimersByTime(MENU_IDLE_MS * 3));
    expect(props.onClose).not.toHaveBeenCalled();
    fireEvent.pointerLeave(group);
    act(() => vi.advanceTimersByTime(MENU_IDLE_MS - 10));
    expect(props.onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(group, { key: "a" });
    act(() => vi.advanceTimersByTime(MENU_IDLE_MS - 10));
    expect(props.onClose).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(10));
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });
});

const reminder = (id: string, text: string) => ({
  id,
  text,
  due: "2026-03-10T16:00",
  repeat: null,
  status: "active",
  nextDue: "2026-03-10T16:00",
  snoozedUntil: null,
  afterCall: false,
});

describe("RemindersPanel", () => {
  it("refuses to clear the reminder list while a missed break starts", async () => {
    fake.today = { open: [reminder("r1", "Walk")], upcoming: [], done: [], laterCount: 0 };
    fake.missed = [{ id: "m1", kind: "water", shownAt: "" }];
    let started: () => void = () => undefined;
    const onStartBreak = vi.fn(() => new Promise<void>((resolve) => (started = resolve)));
    render(<RemindersPanel emptyLine="Nothing due today." onClose={() => undefined} onError={() => undefined} onStartBreak={onStartBreak} />);
    await flush();
    const clear = screen.getByRole("button", { name: "Clear your reminder list" }) as HTMLButtonElement;
    expect(clear.disabled).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Do it now: Drink water" }));
    expect(onStartBreak).toHaveBeenCalledWith({ kind: "water", ids: ["m1"] });
    expect(clear.disabled).toBe(true);
    fireEvent.click(clear);
    expect(fake.calls).not.toContain("reminders_clear_list");
    await act(async () => started());
    expect(clear.disabled).toBe(false);
  });

  it("marks done with an undo line that goes after 6 seconds, and reloads on its scopes", async () => {
    fake.today = { open: [reminder("r1", "Walk")], upcoming: [], done: [], laterCount: 2 };
    render(<RemindersPanel emptyLine="Nothing due today." onClose={() => undefined} onError={() => undefined} onStartBreak={async () => undefined} />);
    await flush();
    expect(screen.getByText("2 later")).toBeTruthy();
    vi.useFakeTimers();
    fireEvent.click(screen.getByRole("button", { name: "Mark done: Walk" }));
    await act(async () => undefined);
    expect(screen.getByRole("status").textContent).toContain("Undo");
    act(() => vi.advanceTimersByTime(6000));
    expect(screen.queryByRole("status")).toBeNull();
    fake.calls = [];
    act(() => fake.listeners.forEach((l) => l("reminders")));
    act(() => fake.listeners.forEach((l) => l("activity")));
    act(() => fake.listeners.forEach((l) => l("notes")));
    expect(fake.calls).toEqual(["reminders_today", "nudges_missed"]);
  });

  it("shows the empty line when everything is empty", async () => {
    render(<RemindersPanel emptyLine="All clear." onClose={() => undefined} onError={() => undefined} onStartBreak={async () => undefined} />);
    await flush();
    expect(screen.getByText("All clear.")).toBeTruthy();
    expect(screen.getByText("No missed breaks.")).toBeTruthy();
  });
});
