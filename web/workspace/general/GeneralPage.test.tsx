// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";

const fake = vi.hoisted(() => ({
  prefs: null as Record<string, unknown> | null,
  error: null as string | null,
  patches: [] as unknown[],
  answer: () => new Promise<unknown>(() => undefined) as Promise<unknown>,
}));

vi.mock("../../shared", async (original) => ({
  ...(await original<typeof import("../../shared")>()),
  api: {
    prefsGet: () => Promise.resolve(fake.prefs),
    prefsSet: (patch: unknown) => {
      fake.patches.push(patch);
      return fake.answer();
    },
  },
  useLiveQuery: () => [fake.prefs, () => undefined, fake.error],
}));

import { GeneralPage } from "./GeneralPage";

const defaults = {
  language: "en",
  robotSize: 96,
  roam: true,
  showOnlyWhenNeeded: false,
  reducedMotion: false,
  autostart: true,
  appearance: "system",
  navigationShortcuts: { general: "Ctrl+Alt+S" },
};

afterEach(() => {
  cleanup();
  fake.patches = [];
  fake.error = null;
});

describe("GeneralPage", () => {
  it("a switch clicked twice before the settings come back asks for the same value twice", () => {
    fake.prefs = defaults;
    render(<GeneralPage fail={() => undefined} />);
    const walk = screen.getByRole("switch", { name: "Walk around" });
    fireEvent.click(walk);
    fireEvent.click(walk);
    expect(fake.patches).toEqual([{ roam: false }, { roam: false }]);
    expect(walk.getAttribute("aria-checked")).toBe("true");
  });

  it("names the settings shortcut, or says it is off", () => {
    fake.prefs = defaults;
    const { unmount } = render(<GeneralPage fail={() => undefined} />);
    expect(document.querySelector(".key-box")?.textContent).toBe("Ctrl+Alt+S");
    expect(document.body.textContent).toContain("Use Ctrl+Alt+S to open Settings anytime.");
    unmount();
    fake.prefs = { ...defaults, navigationShortcuts: { general: "" } };
    render(<GeneralPage fail={() => undefined} />);
    expect(document.querySelector(".key-box")?.textContent).toBe("Off");
    expect(document.body.textContent).toContain("Use your Settings shortcut to open Settings anytime.");
  });

  it("a refused save goes to fail", async () => {
    fake.prefs = defaults;
    fake.answer = () => Promise.reject("that shortcut can't be used");
    const fail = vi.fn();
    render(<GeneralPage fail={fail} />);
    await act(async () => {
      fireEvent.click(screen.getByRole("switch", { name: "Start when I sign in" }));
    });
    expect(fake.patches).toEqual([{ autostart: false }]);
    expect(fail).toHaveBeenCalledWith("that shortcut can't be used");
  });

  it("shows only the failure line when the settings cannot be read, and nothing before they arrive", () => {
    fake.prefs = null;
    const { container, unmount } = render(<GeneralPage fail={() => undefined} />);
    expect(container.innerHTML).toBe("");
    unmount();
    fake.error = "database is busy after an earlier crash";
    render(<GeneralPage fail={() => undefined} />);
    expect(screen.getByRole("alert").textContent).toContain("database is busy after an earlier crash");
    expect(screen.queryByRole("heading")).toBeNull();
  });
});
