// Shows stored data and keeps it current: the query runs again whenever
// "data://changed" names one of its scope words, or "all".
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "./api";
import { eventNames, listenEvent, type Handler, type Remover } from "./events";
import { subscribeAll } from "./subscriptions";

export type Listen = (name: string, handler: Handler) => Promise<Remover>;

export type LiveCycleSink<T> = {
  data(value: T): void;
  error(text: string): void;
};

/**
 * One subscription cycle of a live query. `runs` is the instance's run counter,
 * shared by its cycles: only the answer of the run started last is applied, and
 * ending a cycle bumps it so that answers still under way are dropped.
 */
export function startLiveCycle<T>(
  query: () => Promise<T>,
  scopes: readonly string[],
  runs: { current: number },
  sink: LiveCycleSink<T>,
  listen: Listen = listenEvent,
): () => void {
  let live = true;
  const words = new Set(scopes);
  const run = () => {
    const number = ++runs.current;
    const current = () => live && number === runs.current;
    let answer: Promise<T>;
    try {
      answer = Promise.resolve(query());
    } catch (failure) {
      answer = Promise.reject(failure);
    }
    answer.then(
      (value) => {
        if (current()) sink.data(value);
      },
      (failure: unknown) => {
        if (current()) sink.error(errorText(failure));
      },
    );
  };
  const bundle = subscribeAll([
    () =>
      listen(eventNames.changed, (payload) => {
        if (live && typeof payload === "string" && (payload === "all" || words.has(payload))) run();
      }),
  ]);
  bundle.ready.then(
    () => {
      if (live) run();
    },
    (failure: unknown) => {
      if (live) sink.error(errorText(failure));
    },
  );
  return () => {
    live = false;
    runs.current += 1;
    bundle.dispose();
  };
}

/** Gives the data (null until the first answer), a refresh function and the error text. */
export function useLiveQuery<T>(
  query: () => Promise<T>,
  scopes: readonly string[],
): [T | null, () => void, string | null] {
  const [data, setData] = useState<T | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [cycle, setCycle] = useState(0);
  const runs = useRef(0);
  // Compared by text, so a new list with the same words starts nothing.
  const scopeKey = JSON.stringify(scopes);

  useEffect(() => {
    const words = JSON.parse(scopeKey) as string[];
    return startLiveCycle(query, words, runs, {
      data: (value) => {
        setData(() => value);
        setError(null);
      },
      error: setError,
    });
  }, [query, scopeKey, cycle]);

  const refresh = useCallback(() => setCycle((n) => n + 1), []);
  return [data, refresh, error];
}
