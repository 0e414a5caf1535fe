// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { usePanelStore, type PanelActions } from "./usePanelStore";

type Counter = { count: number; seen: string[] };
const counterActions = {
  add: (s: Counter, n: number) => ({ ...s, count: s.count + n }),
  saw: (s: Counter, word: string) => ({ ...s, seen: [...s.seen, word] }),
} satisfies PanelActions<Counter>;

afterEach(cleanup);

describe("a panel's store", () => {
  it("applies each change to the state as it is then, not as the caller's render saw it", () => {
    const { result } = renderHook(() => usePanelStore(counterActions, (): Counter => ({ count: 1, seen: [] })));
    const [, dispatch] = result.current;
    act(() => {
      dispatch("add", 2);
      dispatch("saw", "a");
    });
    act(() => dispatch("add", 3));
    expect(result.current[0]).toEqual({ count: 6, seen: ["a"] });
    expect(result.current[1]).toBe(dispatch);
  });
});
