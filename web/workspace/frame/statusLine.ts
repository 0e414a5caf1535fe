import { useCallback, useEffect, useState } from "react";

/** How long a status-line message stays. */
export const STATUS_MS = 6000;

export type StatusMessage = { text: string; undo?: () => Promise<unknown> };

/** The frame's status line: each new message replaces the last and gets the full time. */
export function useStatusLine(): [StatusMessage | null, (message: StatusMessage) => void, () => void] {
  const [message, setMessage] = useState<StatusMessage | null>(null);
  useEffect(() => {
    if (!message) return;
    const timer = setTimeout(() => setMessage(null), STATUS_MS);
    return () => clearTimeout(timer);
  }, [message]);
  // A fresh object every time, so the same text shown twice restarts the timer.
  const show = useCallback((next: StatusMessage) => setMessage({ ...next }), []);
  const clear = useCallback(() => setMessage(null), []);
  return [message, show, clear];
}
