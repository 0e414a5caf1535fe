// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";

const fake = vi.hoisted(() => ({
  prefs: { appearance: "dark" } as Record<string, unknown>,
  save: null as null | ((patch: Record<string, unknown>) => Promise<unknown>),
  applied: [] as string[],
  refreshed: 0,
}));

vi.mock("../../shared", async (original) => ({
  ...(await original<typeof import("../../shared")>()),
  api: { prefsGet: () => Promise.resolve(fake.prefs), prefsSet: (patch: Record<string, unknown>) => fake.save!(patch) },
  applyAppearance: (value: string) => fake.applied.push(value),
  useLiveQuery: () => [fake.prefs, () => (fake.refreshed += 1), null],
}));

import { setLanguage } from "../../shared";
import { ThemeSwitch } from "./ThemeSwitch";

beforeEach(() => {
  fake.applied = [];
  fake.refreshed = 0;
});
afterEach(cleanup);

describe("ThemeSwitch", () => {
  it("marks the stored theme and names the system choice for what it does", () => {
    render(<ThemeSwitch />);
    expect(screen.getByRole("radio", { name: "Dark" }).getAttribute("aria-checked")).toBe("true");
    const auto = screen.getByRole("radio", { name: "Auto: follow the system" });
    expect(auto.getAttribute("title")).toBe("Auto: follow the system");
    expect(screen.getByRole("radio", { name: "Light" }).getAttribute("title")).toBe("Light mode");
    expect(auto.textContent).toBe("");
  });

  it("in Hinglish the tooltips are built of the Hinglish words", () => {
    setLanguage("hinglish");
    try {
      render(<ThemeSwitch labels />);
      const tips = screen.getAllByRole("radio").map((b) => [b.textContent, b.getAttribute("title")]);
      // The dictionary keeps Light and Dark in English for Hinglish too.
      expect(tips).toEqual([
        ["Light", "Light mode"],
        ["Dark", "Dark mode"],
        ["Auto", "Auto: system ke hisaab se"],
      ]);
    } finally {
      setLanguage("en");
    }
  });

  it.each([
    { name: "a stored choice refreshes the settings", outcome: () => Promise.resolve({}), applied: ["light"], refreshed: 1 },
    { name: "a refused choice puts the stored theme back", outcome: () => Promise.reject("nope"), applied: ["light", "dark"], refreshed: 0 },
  ])("$name", async ({ outcome, applied, refreshed }) => {
    const patches: unknown[] = [];
    fake.save = (patch) => {
      patches.push(patch);
      return outcome();
    };
    render(<ThemeSwitch labels />);
    await act(async () => {
      fireEvent.click(screen.getByRole("radio", { name: "Light" }));
    });
    expect(patches).toEqual([{ appearance: "light" }]);
    expect(fake.applied).toEqual(applied);
    expect(fake.refreshed).toBe(refreshed);
  });

  it("a refusal arriving after a later choice leaves the later theme in place", async () => {
    const answers: Array<{ resolve(v: unknown): void; reject(e: unknown): void }> = [];
    fake.save = () => new Promise((resolve, reject) => answers.push({ resolve, reject }));
    render(<ThemeSwitch labels />);
    fireEvent.click(screen.getByRole("radio", { name: "Light" }));
    fireEvent.click(screen.getByRole("radio", { name: "Auto: follow the system" }));
    await act(async () => {
      answers[1].resolve({});
      answers[0].reject("database is busy after an earlier crash");
    });
    expect(fake.applied).toEqual(["light", "system"]);
  });
});
