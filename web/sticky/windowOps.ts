// What the sticky-note page asks of its own window. Inside the desktop program
// these go to the shell; in a plain browser only closing does anything.
import { bridge, hasBridge, WINDOW_MOVED_EVENT, WINDOW_RESIZED_EVENT } from "../shared/bridge";
import { listenEvent, type Remover } from "../shared/events";

export const inDesktop = hasBridge;

const quietly = (operation: (b: Awaited<ReturnType<typeof bridge>>) => Promise<void>) => {
  if (!hasBridge()) return;
  bridge()
    .then(operation)
    .catch(() => undefined);
};

export const startDrag = () => quietly((b) => b.startDragging());
export const startResize = () => quietly((b) => b.startResizeDragging());

/** Closes the window the way its close button would, so the native close handling runs. */
export function closeWindow(): void {
  if (hasBridge()) quietly((b) => b.close());
  else window.close();
}

/** Calls `handler` on every move or resize of the window (desktop only). */
export function onMovedOrResized(handler: () => void): Remover {
  if (!hasBridge()) return () => undefined;
  let removed = false;
  const removers: Remover[] = [];
  for (const name of [WINDOW_MOVED_EVENT, WINDOW_RESIZED_EVENT]) {
    listenEvent(name, () => {
      if (!removed) handler();
    }).then(
      (remove) => (removed ? remove() : removers.push(remove)),
      () => undefined,
    );
  }
  return () => {
    removed = true;
    removers.forEach((remove) => remove());
  };
}

/** Answers the native side's request to store the words before the window goes. */
export function onSaveRequest(handler: () => Promise<void>): Remover {
  if (!hasBridge()) return () => undefined;
  let removed = false;
  let remove: (() => void) | null = null;
  bridge().then(
    (b) => {
      if (!removed) remove = b.onSaveRequest(handler);
    },
    () => undefined,
  );
  return () => {
    removed = true;
    remove?.();
  };
}
