// @vitest-environment jsdom
import { expect, it } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { useSyncBusy } from "./useSyncBusy";

it("refuses a second command started before the page re-renders, and frees itself after a failure", async () => {
  const { result } = renderHook(() => useSyncBusy());
  let finish!: () => void;
  const started: string[] = [];
  let first!: Promise<unknown>;
  let second!: Promise<unknown>;
  act(() => {
    const [, run] = result.current;
    first = run(() => {
      started.push("first");
      return new Promise<void>((resolve) => (finish = resolve));
    });
    // Same tick, same (stale) render: only the flag can refuse this one.
    second = run(async () => started.push("second"));
  });
  expect(await second).toBeUndefined();
  expect(result.current[0]).toBe(true);
  await act(async () => {
    finish();
    await first;
  });
  expect(started).toEqual(["first"]);
  expect(result.current[0]).toBe(false);

  await act(async () => {
    await result.current[1](() => Promise.reject(new Error("no"))).catch(() => undefined);
  });
  await act(async () => {
    await result.current[1](async () => started.push("after failure"));
  });
  expect(started).toEqual(["first", "after failure"]);
});
