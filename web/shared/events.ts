// Event names and subscriptions. Inside the desktop application listeners are
// registered at the shell; in the browser preview they hear the page events that
// the preview backend dispatches.
import { bridge } from "./bridge";
import { isDesktop } from "./api";
import { previewEventTarget } from "./preview/host";

export const eventNames = {
  message: "pet://message",
  state: "pet://state",
  quickAdd: "pet://quick-add",
  focusRequest: "pet://focus-request",
  changed: "data://changed",
} as const;

export type EventName = (typeof eventNames)[keyof typeof eventNames];
export type Remover = () => void;
export type Handler = (payload: unknown) => void;

function previewSubscribe(name: string, handler: Handler): Remover {
  const target = previewEventTarget();
  const listener = (event: Event) => handler((event as CustomEvent).detail);
  target.addEventListener(name, listener);
  return () => target.removeEventListener(name, listener);
}

/** Settles with the remover once the listener is registered; fails when registration fails. */
export async function listenEvent(name: string, handler: Handler): Promise<Remover> {
  if (!isDesktop()) return previewSubscribe(name, handler);
  const channel = await bridge();
  const unlisten = await channel.listen(name, handler);
  return () => {
    void unlisten().catch(() => undefined);
  };
}

/** Gives the remover at once; registration at the shell goes on in the background. */
export function subscribeEvent(name: string, handler: Handler): Remover {
  if (!isDesktop()) return previewSubscribe(name, handler);
  let removed = false;
  let remove: Remover | null = null;
  listenEvent(name, (payload) => {
    if (!removed) handler(payload);
  }).then(
    (remover) => {
      if (removed) remover();
      else remove = remover;
    },
    () => undefined,
  );
  return () => {
    if (removed) return;
    removed = true;
    remove?.();
  };
}
