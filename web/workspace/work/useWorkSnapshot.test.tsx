// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, renderHook } from "@testing-library/react";

const fake = vi.hoisted(() => ({
  asked: [] as { args: unknown[]; resolve: (s: unknown) => void; reject: (e: unknown) => void }[],
  handlers: new Map<string, (payload: unknown) => void>(),
}));

vi.mock("../../shared", async (original) => ({
  ...(await original<typeof import("../../shared")>()),
  api: {
    workSnapshot: (...args: unknown[]) => new Promise((resolve, reject) => fake.asked.push({ args, resolve, reject })),
  },
  listenEvent: (name: string, handler: (payload: unknown) => void) => {
    fake.handlers.set(name, handler);
    return Promise.resolve(() => fake.handlers.delete(name));
  },
}));

import { useWorkSnapshot } from "./useWorkSnapshot";

const snap = (label: string, focusStart: string | null = null) => ({
  label,
  projects: [],
  tasks: [],
  priorities: [],
  total: 0,
  offset: 0,
  pageSize: 50,
  focus: focusStart ? { id: "f", startedAt: focusStart, plannedMinutes: 25, taskId: null } : null,
  focusTask: null,
});
const flush = () => act(async () => undefined);

afterEach(() => {
  cleanup();
  fake.asked = [];
  fake.handlers.clear();
});

describe("useWorkSnapshot", () => {
  it("drops an answer for a filter that has changed since", async () => {
    const { result, rerender } = renderHook(({ done }) => useWorkSnapshot(null, done, 0), { initialProps: { done: false } });
    await flush();
    rerender({ done: true });
    await flush();
    expect(fake.asked.map((a) => a.args)).toEqual([
      [null, false, 0],
      [null, true, 0],
    ]);
    await act(async () => fake.asked[1].resolve(snap("done")));
    await act(async () => fake.asked[0].resolve(snap("open")));
    expect((result.current.data as unknown as { label: string }).label).toBe("done");
  });

  it("keeps the last data on a failure, and reloads on work and all only", async () => {
    const { result } = renderHook(() => useWorkSnapshot(null, false, 0));
    await flush();
    await act(async () => fake.asked[0].resolve(snap("first")));
    act(() => fake.handlers.get("data://changed")!("notes"));
    expect(fake.asked).toHaveLength(1);
    act(() => fake.handlers.get("data://changed")!("work"));
    await act(async () => fake.asked[1].reject("database is busy after an earlier crash"));
    expect((result.current.data as unknown as { label: string }).label).toBe("first");
    expect(result.current.error).toBe("database is busy after an earlier crash");
    act(() => fake.handlers.get("data://changed")!("all"));
    expect(fake.asked).toHaveLength(3);
  });

  it("reloads when the focus end moves 2 s or more, not for less", async () => {
    renderHook(() => useWorkSnapshot(null, false, 0));
    await flush();
    await act(async () => fake.asked[0].resolve(snap("focus", "2024-03-06T10:00:00.000Z")));
    const end = Date.parse("2024-03-06T10:25:00.000Z");
    act(() => fake.handlers.get("pet://state")!({ focus: { endsAtMs: end + 1500, minutes: 25 } }));
    expect(fake.asked).toHaveLength(1);
    act(() => fake.handlers.get("pet://state")!({ focus: { endsAtMs: end + 2000, minutes: 25 } }));
    expect(fake.asked).toHaveLength(2);
    act(() => fake.handlers.get("pet://state")!({ focus: null }));
    expect(fake.asked).toHaveLength(3);
  });
});
