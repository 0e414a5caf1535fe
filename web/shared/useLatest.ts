// A value that callbacks made once read as it is now. The ref follows the
// value after each commit, not during render, so a render that React throws
// away leaves it alone.
import { useLayoutEffect, useRef, type RefObject } from "react";

export function useLatest<T>(value: T): RefObject<T> {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return ref;
}
