// Asking the native side for the window's height. Commands run side by side
// there, so two fits in flight could land in either order and leave the
// window at an older height than the page shows; one fit at a time, with
// the newest height sent once the one in flight is answered, keeps the last
// word with what the page shows now.

/** Sends `height` through `send`, one call at a time; a height asked meanwhile replaces any not yet sent. */
export function fitInOrder(send: (height: number) => Promise<unknown>): (height: number) => void {
  let inFlight = false;
  let waiting: number | null = null;
  let last: number | null = null;
  const next = () => {
    if (inFlight || waiting === null) return;
    const height = waiting;
    waiting = null;
    if (height === last) return;
    inFlight = true;
    last = height;
    send(height)
      .catch(() => {
        // A failed fit leaves the window as it was; the same height may be asked again.
        last = null;
      })
      .finally(() => {
        inFlight = false;
        next();
      });
  };
  return (height: number) => {
    waiting = height;
    next();
  };
}
