import { useCallback, useEffect, useRef, useState } from "react";
import { api, errorText, eventNames, listenEvent, subscribeAll, type FocusSession, type WorkSnapshot } from "../../shared";

/** When a running focus ends, in epoch milliseconds; null without one. */
export function focusEndOf(focus: FocusSession | null | undefined): number | null {
  if (!focus) return null;
  const start = Date.parse(focus.startedAt);
  return Number.isFinite(start) ? start + focus.plannedMinutes * 60_000 : null;
}

/** When a running focus ends, as the laptop's clock reads it. */
export function focusEndText(focus: FocusSession): string {
  return new Date(focusEndOf(focus) ?? Number.NaN).toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" });
}

// The pet state and the snapshot compute the end apart, so they may differ by a
// rounding; only a real change (another session, a stop) is worth a reload.
export function sameFocusEnd(a: number | null, b: number | null): boolean {
  if (a === null || b === null) return a === b;
  return Math.abs(a - b) < 2000;
}

export type WorkSnapshotState = {
  data: WorkSnapshot | null;
  error: string | null;
  refresh: () => Promise<void>;
};

/** The work snapshot for one filter, kept current by "work" changes and focus changes. */
export function useWorkSnapshot(projectId: string | null, completed: boolean, offset: number): WorkSnapshotState {
  const [data, setData] = useState<WorkSnapshot | null>(null);
  const [error, setError] = useState<string | null>(null);
  // Another filter shows nothing of the last one while its snapshot comes.
  const [asked, setAsked] = useState({ projectId, completed, offset });
  if (asked.projectId !== projectId || asked.completed !== completed || asked.offset !== offset) {
    setAsked({ projectId, completed, offset });
    setData(null);
  }
  const calls = useRef(0);
  const mounted = useRef(true);
  const focusEnd = useRef<number | null>(null);

  const refresh = useCallback(async () => {
    const call = ++calls.current;
    const current = () => mounted.current && call === calls.current;
    try {
      const answer = await api.workSnapshot(projectId, completed, offset);
      if (!current()) return;
      focusEnd.current = focusEndOf(answer.focus);
      setData(answer);
      setError(null);
    } catch (failure) {
      if (current()) setError(errorText(failure));
    }
  }, [projectId, completed, offset]);

  useEffect(() => {
    mounted.current = true;
    let live = true;
    const bundle = subscribeAll([
      () =>
        listenEvent(eventNames.changed, (scope) => {
          if (live && (scope === "work" || scope === "all")) void refresh();
        }),
      () =>
        listenEvent(eventNames.state, (state) => {
          const end = (state as { focus?: { endsAtMs?: number } | null } | null)?.focus?.endsAtMs ?? null;
          if (!live || sameFocusEnd(end, focusEnd.current)) return;
          focusEnd.current = end;
          void refresh();
        }),
    ]);
    bundle.ready.then(
      () => {
        if (live) void refresh();
      },
      (failure: unknown) => {
        if (live) setError(errorText(failure));
      },
    );
    return () => {
      live = false;
      mounted.current = false;
      calls.current += 1;
      bundle.dispose();
    };
  }, [refresh]);

  return { data, error, refresh };
}
