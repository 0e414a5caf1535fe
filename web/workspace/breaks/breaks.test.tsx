// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { NudgeSetting, NudgeStatusItem } from "../../shared";

const fake = vi.hoisted(() => ({
  settings: [] as NudgeSetting[],
  status: [] as NudgeStatusItem[],
  prefs: { activeFrom: "08:00", activeUntil: "21:00" } as Record<string, unknown>,
  sent: [] as unknown[][],
  gets: 0,
  statusCalls: 0,
  changed: null as ((scope: unknown) => void) | null,
}));

vi.mock("../../shared", async (original) => {
  const real = await original<typeof import("../../shared")>();
  const send = (...call: unknown[]) => {
    fake.sent.push(call);
    return Promise.resolve(null);
  };
  return {
    ...real,
    subscribeEvent: (_: string, handler: (scope: unknown) => void) => {
      fake.changed = handler;
      return () => (fake.changed = null);
    },
    api: {
      nudgesGet: () => {
        fake.gets++;
        return Promise.resolve(fake.settings.map((s) => ({ ...s })));
      },
      nudgesStatus: () => {
        fake.statusCalls++;
        return Promise.resolve(fake.status);
      },
      prefsGet: () => Promise.resolve(fake.prefs),
      prefsSet: (patch: unknown) => send("prefsSet", patch).then(() => ({ ...fake.prefs, ...(patch as object) })),
      nudgeSet: (...a: unknown[]) => send("nudgeSet", ...a),
      nudgeTimerSet: (...a: unknown[]) => send("nudgeTimerSet", ...a),
      nudgesReset: () => send("nudgesReset"),
      nudgesPause: (m: number) => send("nudgesPause", m),
      nudgePreview: (k: string) => send("nudgePreview", k),
    },
  };
});

import { BreaksPage, breakStatusText } from "./BreaksPage";

const recommended = (): NudgeSetting[] => [
  { kind: "move", enabled: true, intervalMinutes: 30, timerSeconds: 120 },
  { kind: "eyes", enabled: true, intervalMinutes: 30, timerSeconds: 20 },
  { kind: "water", enabled: true, intervalMinutes: 60, timerSeconds: 30 },
  { kind: "stretch", enabled: true, intervalMinutes: 30, timerSeconds: 60 },
  { kind: "break", enabled: true, intervalMinutes: 120, timerSeconds: 300 },
];

let notices: Array<{ text: string; undo?: () => Promise<unknown> }> = [];

async function show(paused = false) {
  await act(async () => {
    render(
      <BreaksPage
        profile={null}
        paused={paused}
        pausedUntil={paused ? "3:30 PM" : null}
        notify={(m) => notices.push(m)}
        fail={() => undefined}
      />,
    );
  });
}

function commit(input: HTMLElement, text: string) {
  fireEvent.change(input, { target: { value: text } });
  fireEvent.keyDown(input, { key: "Enter" });
}

beforeEach(() => {
  fake.settings = recommended();
  fake.status = [];
  fake.sent = [];
  fake.gets = 0;
  fake.statusCalls = 0;
  notices = [];
});
afterEach(cleanup);

describe("breakStatusText", () => {
  const now = new Date(2026, 2, 2, 14, 20);
  const item = (nextInMinutes: number | null): NudgeStatusItem => ({ kind: "move", enabled: true, intervalMinutes: 30, nextInMinutes });
  it.each<[NudgeStatusItem | undefined, boolean, boolean, string]>([
    [item(10), false, true, "Off"],
    [item(10), true, true, "Paused"],
    [undefined, true, false, "On"],
    [item(null), true, false, "On"],
    [item(0), true, false, "Next at a pause"],
    [item(25), true, false, "Next in 25 min"],
    [item(75), true, false, "Next in 1 h 15 min"],
    [item(120), true, false, "Next in 2 h"],
    [item(300), true, false, "Next at 19:20"],
    [item(720), true, false, "Next tomorrow at 2:20"],
  ])("%j, on %s, paused %s: %s", (status, enabled, paused, text) => {
    expect(breakStatusText(status, enabled, paused, now)).toBe(text);
  });
});

describe("BreaksPage", () => {
  it("typing 0 turns a break off, hides its rows, keeps its preview and says so", async () => {
    await show();
    commit(screen.getByRole("textbox", { name: "Move: how often" }), "0");
    expect(fake.sent).toEqual([["nudgeSet", "move", false, 30]]);
    expect(notices.map((n) => n.text)).toEqual(["Move: off"]);
    const card = screen.getByRole("article", { name: "Move" });
    expect(within(card).queryByRole("textbox")).toBeNull();
    expect(within(card).getByRole("button", { name: "Preview Move on Nilo" })).toBeTruthy();
    expect(card.querySelector(".break-chip")?.textContent).toBe("Off");
  });

  it("1.5 hours store 90 minutes; the long break reads after; a timer of 2.5 minutes stores 150 seconds", async () => {
    await show();
    fireEvent.change(screen.getByRole("combobox", { name: "Drink water: how often: unit" }), { target: { value: "hours" } });
    commit(screen.getByRole("textbox", { name: "Drink water: how often" }), "1.5");
    commit(screen.getByRole("textbox", { name: "Longer break: how often" }), "3");
    fireEvent.change(screen.getByRole("combobox", { name: "Stretch and posture: timer after Start: unit" }), { target: { value: "minutes" } });
    commit(screen.getByRole("textbox", { name: "Stretch and posture: timer after Start" }), "2.5");
    expect(fake.sent).toEqual([
      ["nudgeSet", "water", true, 90],
      ["nudgeSet", "break", true, 180],
      ["nudgeTimerSet", "stretch", 150],
    ]);
    expect(notices.map((n) => n.text)).toEqual(["Drink water: every 1.5 hours", "Longer break: after 3 hours", "Stretch and posture: timer 2 minutes 30 seconds"]);
  });

  it("refuses what is out of range under the field and sends nothing", async () => {
    await show();
    // Move's timer shows 2 minutes, so 61 is read in minutes.
    commit(screen.getByRole("textbox", { name: "Move: timer after Start" }), "61");
    commit(screen.getByRole("textbox", { name: "Rest your eyes: how often" }), "abc");
    expect(fake.sent).toEqual([]);
    expect(screen.getAllByRole("alert").map((a) => a.textContent)).toEqual([
      "Choose from 5 seconds to 60 minutes.",
      "Type a number. Choose from 1 minute to 365 days.",
    ]);
  });

  it("offers the recommended values only where they differ", async () => {
    fake.settings[2] = { kind: "water", enabled: true, intervalMinutes: 30, timerSeconds: 45 };
    await show();
    const water = screen.getByRole("article", { name: "Drink water" });
    expect(within(water).getByText(/Use recommended \(1 hour\)/)).toBeTruthy();
    fireEvent.click(within(water).getByText(/Use recommended \(30 seconds\)/));
    expect(fake.sent).toEqual([["nudgeTimerSet", "water", 30]]);
    expect(screen.getAllByText(/Use recommended/)).toHaveLength(1);
  });

  it("Undo of a reset sends back every setting as it was shown, also a kind that was off", async () => {
    fake.settings[0] = { kind: "move", enabled: false, intervalMinutes: 45, timerSeconds: 90 };
    await show();
    await act(async () => {
      fireEvent.click(screen.getByText("Reset all to recommended"));
    });
    expect(fake.sent).toEqual([["nudgesReset"]]);
    expect(notices[0].text).toBe("Health breaks set back to the recommended times");
    fake.sent = [];
    await act(async () => {
      await notices[0].undo!();
    });
    expect(fake.sent.slice(0, 2)).toEqual([
      ["nudgeSet", "move", false, 45],
      ["nudgeTimerSet", "move", 90],
    ]);
    expect(fake.sent).toHaveLength(10);
  });

  it("follows nudges, quiet, prefs and all, not activity", async () => {
    await show();
    const before = fake.gets;
    await act(async () => fake.changed?.("activity"));
    expect(fake.gets).toBe(before);
    for (const scope of ["nudges", "quiet", "prefs", "all"]) await act(async () => fake.changed?.(scope));
    expect(fake.gets).toBe(before + 4);
  });

  it("while paused shows the banner and Resume ends the pause", async () => {
    await show(true);
    expect(screen.getByRole("status").textContent).toContain("Health breaks are paused until 3:30 PM. Reminders still come.");
    await act(async () => {
      fireEvent.click(screen.getByText("Resume"));
    });
    expect(fake.sent).toEqual([["nudgesPause", 0]]);
    expect(notices.map((n) => n.text)).toEqual(["Health breaks are back on"]);
  });

  it("break hours: an equal end sends nothing; overnight hours say so", async () => {
    await show();
    const start = screen.getByLabelText("Breaks start at");
    fireEvent.change(start, { target: { value: "21:00" } });
    expect(fake.sent).toEqual([]);
    await act(async () => {
      fireEvent.change(start, { target: { value: "22:00" } });
    });
    await act(async () => {
      fireEvent.change(screen.getByLabelText("Breaks end at"), { target: { value: "06:00" } });
    });
    expect(fake.sent).toEqual([
      ["prefsSet", { activeFrom: "22:00" }],
      ["prefsSet", { activeUntil: "06:00" }],
    ]);
    expect(screen.getByText(/Outside these hours Nilo stays quiet \(runs overnight\)\./)).toBeTruthy();
  });

  it("polls the status once a minute only while the page can be seen", async () => {
    vi.useFakeTimers();
    try {
      await show();
      const first = fake.statusCalls;
      await act(async () => vi.advanceTimersByTime(60_000));
      expect(fake.statusCalls).toBe(first + 1);
      Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
      await act(async () => vi.advanceTimersByTime(180_000));
      expect(fake.statusCalls).toBe(first + 1);
      Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
      expect(fake.statusCalls).toBe(first + 2);
    } finally {
      vi.useRealTimers();
    }
  });
});
