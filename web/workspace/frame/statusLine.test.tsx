// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { STATUS_MS, useStatusLine } from "./statusLine";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("status line", () => {
  it("clears a message after 6 s", () => {
    const { result } = renderHook(() => useStatusLine());
    act(() => result.current[1]({ text: "Exported" }));
    act(() => vi.advanceTimersByTime(STATUS_MS - 1));
    expect(result.current[0]?.text).toBe("Exported");
    act(() => vi.advanceTimersByTime(1));
    expect(result.current[0]).toBeNull();
  });

  it("a second message within 6 s replaces the first and gets the full 6 s, even with the same text", () => {
    const { result } = renderHook(() => useStatusLine());
    act(() => result.current[1]({ text: "Saved" }));
    act(() => vi.advanceTimersByTime(4000));
    act(() => result.current[1]({ text: "Saved" }));
    act(() => vi.advanceTimersByTime(5999));
    expect(result.current[0]?.text).toBe("Saved");
    act(() => vi.advanceTimersByTime(1));
    expect(result.current[0]).toBeNull();
  });
});
