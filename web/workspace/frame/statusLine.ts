import { useCallback, useEffect, useState } from "react";

/** How long a status-line message stays. */
export const STATUS_MS = 6000;

export type StatusMessage = { text: string; undo?: () => Promise<unknown> };

export type StatusLine = {
  message: StatusMessage | null;
  show: (message: StatusMessage) => void;
  /** Runs the message's undo and clears the line at once; absent when there is nothing to undo. */
  undo?: () => void;
};

/** The frame's status line: each new message replaces the last and gets the full time. */
export function useStatusLine(fail: (failure: unknown) => void): StatusLine {
  const [message, setMessage] = useState<StatusMessage | null>(null);
  useEffect(() => {
    if (!message) return;
    const timer = setTimeout(() => setMessage(null), STATUS_MS);
    return () => clearTimeout(timer);
  }, [message]);
  // A fresh object every time, so the same text shown twice restarts the timer.
  const show = useCallback((next: StatusMessage) => setMessage({ ...next }), []);
  const run = message?.undo;
  const undo = run
    ? () => {
        setMessage(null);
        run().catch(fail);
      }
    : undefined;
  return { message, show, undo };
}
