// The page side of the desktop shell's command bridge. Inside the desktop
// application the shell injects, before any page script runs, a web channel
// to the window's native bridge object and sets window.__NILORA_BRIDGE__ to a
// Promise of the Bridge below (only on the app's own origin, nilo://app). In a
// plain browser there is none and the command client falls back to the
// browser preview backend.
//
// Commands answer in any order; events arrive in the order the native side
// sent them, and an event sent by a command arrives before its answer.
//
// This module is the only place that knows how the shell talks to pages.

export type Unlisten = () => Promise<void>;

export interface Bridge {
  /** Calls a native command; resolves with its JSON answer, rejects with its error text. */
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  /** Listens to a native event; the remover is asynchronous like the shell's own. */
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  /** Starts moving the calling window with the pointer. */
  startDragging(): Promise<void>;
  /** Starts resizing the calling window from its bottom-right corner (sticky notes). */
  startResizeDragging(): Promise<void>;
  /**
   * Asks to close the calling window, as the window manager's close button
   * does (sticky notes only: the native side then takes the note off the
   * screen, or deletes it when it is blank).
   */
  close(): Promise<void>;
  /**
   * The keyboard goes back to the window the user worked in before the
   * calling window took it (the pet only); nothing happens when the calling
   * window does not have the keyboard.
   */
  giveFocusBack(): Promise<void>;
  /**
   * Before a sticky note's window goes (its close button, a close request),
   * the native side asks the page to store what the user typed and waits for
   * the returned promise, at most 1.5 s; then it judges the note by what is
   * stored. One handler per page; the remover takes it away again.
   */
  onSaveRequest(handler: () => Promise<void> | void): () => void;
}

/** Events sent to a sticky note's window when the user moved or resized it (physical pixels). */
export const WINDOW_MOVED_EVENT = "window://moved";
export const WINDOW_RESIZED_EVENT = "window://resized";

/** Whether the page runs inside the desktop application. */
export function hasBridge(): boolean {
  return typeof window !== "undefined" && "__NILORA_BRIDGE__" in window;
}

/** The bridge, once the shell has connected it. */
export async function bridge(): Promise<Bridge> {
  const w = window as unknown as { __NILORA_BRIDGE__?: Promise<Bridge> | Bridge };
  if (!w.__NILORA_BRIDGE__) throw new Error("The desktop bridge is not available");
  return await w.__NILORA_BRIDGE__;
}
