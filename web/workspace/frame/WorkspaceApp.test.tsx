// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";

const fake = vi.hoisted(() => ({
  profile: () => Promise.resolve({ name: null }) as Promise<unknown>,
  quiet: () => Promise.resolve({ dnd: false, pausedUntilMs: null }) as Promise<unknown>,
  dnd: [] as boolean[],
}));

vi.mock("../../shared", async (original) => {
  const real = await original<typeof import("../../shared")>();
  return {
    ...real,
    api: {
      ...real.api,
      profileGet: () => fake.profile(),
      quietGet: () => fake.quiet(),
      prefsGet: () => Promise.resolve({ appearance: "system" }),
      dndSet: (on: boolean) => {
        fake.dnd.push(on);
        return Promise.resolve(null);
      },
    },
  };
});

import { WorkspaceApp } from "./WorkspaceApp";

async function show(hash: string) {
  window.location.hash = hash;
  await act(async () => {
    render(<WorkspaceApp />);
  });
}

beforeEach(() => {
  fake.dnd = [];
  fake.profile = () => Promise.resolve({ name: null });
  fake.quiet = () => Promise.resolve({ dnd: false, pausedUntilMs: null });
});
afterEach(cleanup);

describe("WorkspaceApp", () => {
  it("a failed quiet query shows the failure line above the page and hides the quiet line", async () => {
    fake.quiet = () => Promise.reject("database is busy after an earlier crash");
    await show("#general");
    expect(screen.getByRole("alert").textContent).toContain("database is busy after an earlier crash");
    expect(document.querySelector(".quiet-line")).toBeNull();
    expect(screen.getByRole("heading", { level: 1, name: "Settings" })).toBeTruthy();
  });

  it("Try again asks both queries again", async () => {
    let quietCalls = 0;
    let profileCalls = 0;
    fake.profile = () => {
      profileCalls += 1;
      return Promise.resolve({});
    };
    fake.quiet = () => {
      quietCalls += 1;
      return quietCalls === 1 ? Promise.reject("not found") : Promise.resolve({ dnd: true, pausedUntilMs: null });
    };
    await show("#today");
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    });
    expect([profileCalls, quietCalls]).toEqual([2, 2]);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(document.querySelector(".quiet-line")).not.toBeNull();
  });

  it("the quiet line turns quiet mode off", async () => {
    fake.quiet = () => Promise.resolve({ dnd: true, pausedUntilMs: null });
    await show("#today");
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Quiet mode on · turn off" }));
    });
    expect(fake.dnd).toEqual([false]);
  });
});
