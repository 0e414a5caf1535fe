// @vitest-environment jsdom
import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { useLiveQuery } from "./useLiveQuery";

const changed = (scope: string) => act(() => void window.dispatchEvent(new CustomEvent("data://changed", { detail: scope })));

describe("useLiveQuery", () => {
  it("follows its scopes, keeps the data through a refresh and stops when unmounted", async () => {
    let answer = 0;
    let release: (() => void) | null = null;
    const query = vi.fn(
      () =>
        new Promise<number>((resolve) => {
          const value = ++answer;
          release = () => resolve(value);
          if (value !== 3) resolve(value);
        }),
    );
    const { result, rerender, unmount } = renderHook(({ scopes }) => useLiveQuery(query, scopes), {
      initialProps: { scopes: ["notes"] },
    });
    await waitFor(() => expect(result.current[0]).toBe(1));

    // a new list with the same words starts nothing
    rerender({ scopes: ["notes"] });
    changed("work");
    expect(query).toHaveBeenCalledTimes(1);

    changed("notes");
    await waitFor(() => expect(result.current[0]).toBe(2));

    // refresh runs again; the old data stays until the new answer arrives
    act(() => result.current[1]());
    await waitFor(() => expect(query).toHaveBeenCalledTimes(3));
    expect(result.current[0]).toBe(2);
    await act(async () => release?.());
    expect(result.current[0]).toBe(3);
    expect(result.current[2]).toBeNull();

    unmount();
    changed("all");
    expect(query).toHaveBeenCalledTimes(3);
  });

  it("shows the error text of a failed run and clears it on the next answer", async () => {
    let fail = true;
    const query = vi.fn(() => (fail ? Promise.reject("not found") : Promise.resolve("rows")));
    const { result } = renderHook(() => useLiveQuery(query, ["work"]));
    await waitFor(() => expect(result.current[2]).toBe("not found"));
    expect(result.current[0]).toBeNull();
    fail = false;
    changed("all");
    await waitFor(() => expect(result.current).toEqual(["rows", expect.any(Function), null]));
  });
});
