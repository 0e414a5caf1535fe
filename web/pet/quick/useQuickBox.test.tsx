// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { DEBOUNCE_MS, TOAST_MS, useQuickBox } from "./useQuickBox";

afterEach(() => vi.useRealTimers());

describe("useQuickBox", () => {
  it("reads until 140 ms after the last key, then previews the line", () => {
    vi.useFakeTimers();
    const { result } = renderHook(() => useQuickBox(true, undefined));
    act(() => result.current.setText("focus 5"));
    expect(result.current.preview).toEqual({ text: "Reading…", sure: false, phase: "reading" });
    act(() => vi.advanceTimersByTime(DEBOUNCE_MS - 1));
    act(() => result.current.setText("focus 50"));
    act(() => vi.advanceTimersByTime(DEBOUNCE_MS - 1));
    expect(result.current.preview?.phase).toBe("reading");
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.preview).toEqual({ text: "Focus for 50 min", sure: true, phase: "ready" });
    act(() => result.current.setText("   "));
    expect(result.current.preview).toBeNull();
  });

  it("types only while the field has the focus and holds text", () => {
    const { result } = renderHook(() => useQuickBox(true, undefined));
    act(() => result.current.setText("walk"));
    expect(result.current.typing).toBe(false);
    act(() => result.current.onFocusChange(true));
    expect(result.current.typing).toBe(true);
    act(() => result.current.setText(""));
    expect(result.current.typing).toBe(false);
  });

  it("shows the Done toast for 1100 ms, with its time when it has one", () => {
    vi.useFakeTimers();
    const { result } = renderHook(() => useQuickBox(false, undefined));
    act(() => result.current.showToast({ text: "walk at 5 pm", when: "Today, 5:00 PM" }));
    expect(result.current.preview).toEqual({ text: "Done · Today, 5:00 PM", sure: true, phase: "done" });
    act(() => vi.advanceTimersByTime(TOAST_MS));
    expect(result.current.toast).toBeNull();
    act(() => result.current.showToast({ text: "task: a", when: null }));
    expect(result.current.preview?.text).toBe("Done");
  });
});
