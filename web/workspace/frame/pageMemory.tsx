import { createContext, useCallback, useContext, useState } from "react";

// What a page shows must sometimes outlive its own component while the same page
// stays open (a delete-all re-creates the page), yet be gone once the user leaves.
export const PageMemoryContext = createContext<Map<string, unknown> | null>(null);

export function usePageMemory<T>(key: string, initial: T): [T, (value: T) => void] {
  const memory = useContext(PageMemoryContext);
  const [value, setValue] = useState<T>(() => (memory?.has(key) ? (memory.get(key) as T) : initial));
  const set = useCallback(
    (next: T) => {
      memory?.set(key, next);
      setValue(next);
    },
    [memory, key],
  );
  return [value, set];
}
