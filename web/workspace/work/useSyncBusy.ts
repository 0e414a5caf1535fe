import { useCallback, useRef, useState } from "react";

/**
 * A busy flag for page commands. The ref is set before the page re-renders, so a
 * second click that arrives in between is refused, not started twice.
 */
export function useSyncBusy(): [boolean, <T>(work: () => Promise<T>) => Promise<T | undefined>] {
  const [busy, setBusy] = useState(false);
  const flag = useRef(false);
  const run = useCallback(async <T,>(work: () => Promise<T>): Promise<T | undefined> => {
    if (flag.current) return undefined;
    flag.current = true;
    setBusy(true);
    try {
      return await work();
    } finally {
      flag.current = false;
      setBusy(false);
    }
  }, []);
  return [busy, run];
}
