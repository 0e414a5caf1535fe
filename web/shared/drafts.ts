// What an open editor holds, handed to the native side at once (note_draft,
// work_project_draft), which keeps it in memory and stores it however the
// program ends: the autosave's wait costs nothing when the program is closed,
// logged out of or loses its display. Changes within one task go as one call.
// Each carries a number that only grows (the wall clock in microseconds,
// shared by every window), so the native side keeps the newest words whatever
// order its workers run the calls in. A save names the number of the words
// it stores, so the native side lets go of every draft it is newer than.

/**
 * A function to call on every change; it answers the change's number, which
 * a save of the words as they are now carries. `send` hands the current words
 * with the newest number.
 */
export function draftSender(send: (seq: number) => Promise<unknown>): () => number {
  let seq = 0;
  let queued = false;
  return () => {
    seq = Math.max(seq + 1, Date.now() * 1000);
    if (queued) return seq;
    queued = true;
    queueMicrotask(() => {
      queued = false;
      // The autosave still runs and shows its own failure.
      (async () => send(seq))().catch(() => undefined);
    });
    return seq;
  };
}
