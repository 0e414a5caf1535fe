// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { STATUS_MS, useStatusLine } from "./statusLine";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function setup() {
  const fail = vi.fn();
  const hook = renderHook(() => useStatusLine(fail));
  return { fail, line: () => hook.result.current };
}

describe("status line", () => {
  it("clears a message after 6 s", () => {
    const { line } = setup();
    act(() => line().show({ text: "Exported" }));
    act(() => vi.advanceTimersByTime(STATUS_MS - 1));
    expect(line().message?.text).toBe("Exported");
    act(() => vi.advanceTimersByTime(1));
    expect(line().message).toBeNull();
  });

  it("a second message within 6 s replaces the first and gets the full 6 s, even with the same text", () => {
    const { line } = setup();
    act(() => line().show({ text: "Saved" }));
    act(() => vi.advanceTimersByTime(4000));
    act(() => line().show({ text: "Saved" }));
    act(() => vi.advanceTimersByTime(5999));
    expect(line().message?.text).toBe("Saved");
    act(() => vi.advanceTimersByTime(1));
    expect(line().message).toBeNull();
  });

  it.each([
    { name: "a successful undo only clears the line", outcome: () => Promise.resolve(), failed: false },
    { name: "a failed undo goes to fail", outcome: () => Promise.reject("not found"), failed: true },
  ])("$name", async ({ outcome, failed }) => {
    const { line, fail } = setup();
    const undo = vi.fn(outcome);
    act(() => line().show({ text: "Reminder deleted", undo }));
    expect(line().undo).toBeTypeOf("function");
    await act(async () => line().undo!());
    expect(undo).toHaveBeenCalledOnce();
    expect(line().message).toBeNull();
    if (failed) expect(fail).toHaveBeenCalledWith("not found");
    else expect(fail).not.toHaveBeenCalled();
  });

  it("offers no undo for a message without one", () => {
    const { line } = setup();
    act(() => line().show({ text: "Exported" }));
    expect(line().undo).toBeUndefined();
  });
});
