import { createContext, useContext, useEffect, useState, type ReactNode } from "react";
import { eventNames, subscribeEvent } from "../../shared";

/** Unsaved drafts of the open pages, by a key each page chooses. */
export type Drafts = Map<string, unknown>;

const DraftsContext = createContext<{ drafts: Drafts; tree: number } | null>(null);

export function useDrafts(): Drafts {
  const context = useContext(DraftsContext);
  if (!context) throw new Error("Workspace drafts need their provider");
  return context.drafts;
}

/** Raised whenever the drafts are emptied: the page tree made before it is stale. */
export function usePageTree(): number {
  return useContext(DraftsContext)?.tree ?? 0;
}

export function DraftsProvider({ children }: { children?: ReactNode }) {
  // One map for the provider's life; pages change its entries, never the map.
  const [drafts] = useState<Drafts>(() => new Map());
  const [tree, setTree] = useState(0);

  useEffect(
    () =>
      subscribeEvent(eventNames.changed, (scope) => {
        // Everything was deleted: no draft can still belong to anything.
        if (scope !== "all") return;
        drafts.clear();
        setTree((n) => n + 1);
      }),
    [drafts],
  );

  useEffect(() => {
    const onBeforeUnload = (event: BeforeUnloadEvent) => {
      if (drafts.size === 0) return;
      event.preventDefault();
      event.returnValue = "";
    };
    window.addEventListener("beforeunload", onBeforeUnload);
    return () => window.removeEventListener("beforeunload", onBeforeUnload);
  }, [drafts]);

  return <DraftsContext.Provider value={{ drafts, tree }}>{children}</DraftsContext.Provider>;
}
