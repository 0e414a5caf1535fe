// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { QuietState } from "../../shared";

const fake = vi.hoisted(() => ({ sent: [] as unknown[][] }));

vi.mock("../../shared", async (original) => {
  const real = await original<typeof import("../../shared")>();
  return {
    ...real,
    api: {
      nudgesPause: (m: number) => {
        fake.sent.push(["nudgesPause", m]);
        return Promise.resolve({ pausedUntilMs: null, dnd: false, wrappedUntil: null });
      },
      dndSet: (on: boolean) => {
        fake.sent.push(["dndSet", on]);
        return Promise.resolve(null);
      },
    },
  };
});

import { QuietPage } from "./QuietPage";

const idle: QuietState = { pausedUntilMs: null, dnd: false, wrappedUntil: null };
let notices: Array<{ text: string; undo?: () => Promise<unknown> }> = [];

async function show(quiet: QuietState | null) {
  await act(async () => {
    render(<QuietPage quiet={quiet} notify={(m) => notices.push(m)} fail={() => undefined} />);
  });
}

beforeEach(() => {
  fake.sent = [];
  notices = [];
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("QuietPage", () => {
  it("shows nothing before the first quiet answer", async () => {
    await show(null);
    expect(document.body.textContent).toBe("");
  });

  it("pauses for the typed length and offers Undo, which resumes", async () => {
    await show(idle);
    const field = screen.getByRole("textbox", { name: "Pause for" });
    expect((field as HTMLInputElement).value).toBe("1");
    fireEvent.change(field, { target: { value: "1.5" } });
    fireEvent.keyDown(field, { key: "Enter" });
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Pause break reminders" }));
    });
    expect(notices[0].text).toBe("Break reminders and chat paused for 1.5 hours");
    await act(async () => {
      await notices[0].undo!();
    });
    expect(fake.sent).toEqual([
      ["nudgesPause", 90],
      ["nudgesPause", 0],
    ]);
  });

  it.each([
    [new Date(2026, 2, 2, 23, 59, 30), 1],
    [new Date(2026, 2, 3, 0, 0, 0), 1440],
    [new Date(2026, 2, 2, 14, 20, 0), 580],
  ])("the rest of today from %s is %i minutes", async (now, minutes) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(now);
    await show(idle);
    await act(async () => {
      fireEvent.click(screen.getByText("Pause for the rest of today"));
    });
    expect(fake.sent).toEqual([["nudgesPause", minutes]]);
    expect(notices[0].text).toBe("Break reminders and chat paused for today");
  });

  it("while paused offers Resume without Undo; quiet mode changes the footer and the switch follows the answer", async () => {
    await show({ pausedUntilMs: new Date(2026, 2, 2, 15, 5).getTime(), dnd: true, wrappedUntil: null });
    expect(screen.getByText(/^Until .*3:05.*\. You can resume them at any time\.$/)).toBeTruthy();
    expect(screen.getByText("Scheduled reminders wait while Quiet mode is on.")).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Resume break reminders" }));
    });
    expect(notices).toEqual([{ text: "Break reminders and chat are back on" }]);
    const hold = screen.getByRole("switch", { name: "Hold all reminder popups" });
    expect(hold.getAttribute("aria-checked")).toBe("true");
    await act(async () => {
      fireEvent.click(hold);
    });
    expect(fake.sent).toEqual([
      ["nudgesPause", 0],
      ["dndSet", false],
    ]);
    // The switch waits for the next quiet answer.
    expect(hold.getAttribute("aria-checked")).toBe("true");
  });
});
