// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";

const fake = vi.hoisted(() => ({
  prefs: null as Record<string, unknown> | null,
  unavailable: [] as string[],
  limit: null as string | null,
  patches: [] as unknown[],
  error: null as string | null,
}));

vi.mock("../../shared", async (original) => ({
  ...(await original<typeof import("../../shared")>()),
  api: {
    prefsGet: () => Promise.resolve(fake.prefs),
    prefsSet: (patch: unknown) => {
      fake.patches.push(patch);
      return Promise.resolve(fake.prefs);
    },
    shortcutsUnavailable: () => Promise.resolve(fake.unavailable),
    shortcutsLimit: () => Promise.resolve(fake.limit),
  },
  useLiveQuery: (query: () => unknown) =>
    String(query).includes("shortcutsUnavailable")
      ? [fake.unavailable, () => undefined, null]
      : String(query).includes("shortcutsLimit")
        ? [fake.limit, () => undefined, null]
        : [fake.prefs, () => undefined, fake.error],
}));

import { ShortcutsPage } from "./ShortcutsPage";

const defaults = {
  shortcut: "Ctrl+Shift+Space",
  navigationShortcuts: {
    today: "Ctrl+Alt+D",
    tasks: "Ctrl+Alt+T",
    projects: "Ctrl+Alt+P",
    notes: "Ctrl+Alt+N",
    sticky: "Ctrl+Alt+K",
    general: "Ctrl+Alt+S",
  },
};

afterEach(() => {
  cleanup();
  fake.patches = [];
  fake.unavailable = [];
  fake.limit = null;
  fake.error = null;
});

function setup() {
  const notify = vi.fn();
  const fail = vi.fn();
  render(<ShortcutsPage notify={notify} fail={fail} />);
  return { notify, fail };
}

const field = (combination: string) => screen.getByRole("button", { name: `Shortcut ${combination}. Click to change` });
const flush = () => act(async () => undefined);

describe("ShortcutsPage", () => {
  it("shows the seven rows, marks refused ones and says Off for an empty one", () => {
    fake.prefs = { ...defaults, navigationShortcuts: { ...defaults.navigationShortcuts, projects: "" } };
    fake.unavailable = ["tasks"];
    setup();
    expect(screen.getByRole("heading", { name: "Keyboard shortcuts" })).toBeTruthy();
    const labels = Array.from(document.querySelectorAll(".setting-label")).map((l) => l.textContent);
    expect(labels).toEqual(["Quick add shortcut", "Today", "Tasks", "Projects", "Notes", "New sticky note", "Appearance & startup"]);
    expect(field("Off")).toBeTruthy();
    const descriptions = Array.from(document.querySelectorAll(".setting-description")).map((d) => d.textContent);
    expect(descriptions).toEqual(["Unavailable: another app may be using these keys. Choose a different shortcut."]);
    // Reset only where the value differs; no Disable for quick add.
    expect(screen.getAllByRole("button", { name: "Reset" })).toHaveLength(1);
    expect(screen.getAllByRole("button", { name: "Disable" })).toHaveLength(5);
  });

  it("says why every shortcut is unavailable in a Wayland session", () => {
    fake.prefs = defaults;
    fake.unavailable = ["quickAdd", "today", "tasks", "projects", "notes", "sticky", "general"];
    fake.limit = "wayland";
    setup();
    const descriptions = Array.from(document.querySelectorAll(".setting-description")).map((d) => d.textContent);
    expect(descriptions).toEqual(
      Array(7).fill("Unavailable in a Wayland session: these keys reach Nilo only while the active window is an X11 app."),
    );
  });

  it("captures physical keys and saves the whole map for a navigation action", async () => {
    fake.prefs = defaults;
    const { notify } = setup();
    fireEvent.click(field("Ctrl+Alt+N"));
    const capture = screen.getByRole("button", { name: "Press the new shortcut, or Esc to cancel" });
    expect(capture.textContent).toBe("Press keys…");
    fireEvent.keyDown(capture, { key: "&", code: "Digit1", ctrlKey: true, altKey: true });
    await flush();
    expect(fake.patches).toEqual([{ navigationShortcuts: { ...defaults.navigationShortcuts, notes: "Ctrl+Alt+1" } }]);
    expect(notify).toHaveBeenCalledWith({ text: "Shortcut is now Ctrl+Alt+1" });
  });

  it("ignores keys that make no combination, repeats and Escape; refuses four keys", async () => {
    fake.prefs = defaults;
    const { fail } = setup();
    fireEvent.click(field("Ctrl+Alt+T"));
    const capture = () => screen.getByRole("button", { name: "Press the new shortcut, or Esc to cancel" });
    fireEvent.keyDown(capture(), { key: "A", code: "KeyA", shiftKey: true });
    fireEvent.keyDown(capture(), { key: "a", code: "KeyA", metaKey: true, ctrlKey: true });
    fireEvent.keyDown(capture(), { key: "Control", code: "ControlLeft", ctrlKey: true });
    fireEvent.keyDown(capture(), { key: "q", code: "KeyQ", ctrlKey: true, altKey: true, repeat: true });
    fireEvent.keyDown(capture(), { key: "A", code: "KeyA", ctrlKey: true, altKey: true, shiftKey: true });
    expect(fail).toHaveBeenCalledWith("Use at most three keys for a shortcut.");
    fireEvent.keyDown(capture(), { key: "Escape", code: "Escape" });
    await flush();
    expect(fake.patches).toEqual([]);
    expect(field("Ctrl+Alt+T")).toBeTruthy();
  });

  it("finds a duplicate before sending anything", async () => {
    fake.prefs = { ...defaults, navigationShortcuts: { ...defaults.navigationShortcuts, tasks: "alt+control+t" } };
    const { fail } = setup();
    fireEvent.click(field("Ctrl+Alt+N"));
    fireEvent.keyDown(screen.getByRole("button", { name: "Press the new shortcut, or Esc to cancel" }), {
      key: "t",
      code: "KeyT",
      ctrlKey: true,
      altKey: true,
    });
    await flush();
    expect(fake.patches).toEqual([]);
    expect(fail).toHaveBeenCalledWith("that shortcut is already assigned to another action");
  });

  it("resets quick add to its default and disables a navigation action", async () => {
    fake.prefs = { ...defaults, shortcut: "Ctrl+Alt+Q" };
    const { notify } = setup();
    fireEvent.click(screen.getByRole("button", { name: "Reset" }));
    await flush();
    expect(fake.patches).toEqual([{ shortcut: "Ctrl+Shift+Space" }]);
    fireEvent.click(screen.getAllByRole("button", { name: "Disable" })[0]);
    await flush();
    expect(fake.patches[1]).toEqual({ navigationShortcuts: { ...defaults.navigationShortcuts, today: "" } });
    expect(notify).toHaveBeenLastCalledWith({ text: "Shortcut disabled" });
  });
});
