// The page's connection to the native side: three events as one group, then
// `pet_ready`; on any failure the group goes and a new attempt follows after a
// growing pause. Kept apart from React so the timing can be tested.
import type { PetMessage, PetState, SubscriptionBundle } from "../../shared";
import { reconnectDelay } from "./status";

export const RECONNECT_TEXT = "Nilo is reconnecting. Reminders may be delayed.";

export type ConnectionHandlers = {
  onMessage: (message: PetMessage) => void;
  onFocus: (minutes: number) => void;
  onState: (state: PetState) => void;
};

export type ConnectionDeps = ConnectionHandlers & {
  /** Registers the three listeners as one group. */
  subscribe: (listeners: { message: (p: unknown) => void; focus: (p: unknown) => void; state: (p: unknown) => void }) => SubscriptionBundle;
  petReady: () => Promise<PetState>;
  /** The banner text, or null once connected. */
  onBanner: (text: string | null) => void;
};

/** Focus minutes from a focus request: its number, or 25 when it carries none. */
export function focusMinutes(payload: unknown): number {
  const n = Number(payload);
  return Number.isFinite(n) && n > 0 ? n : 25;
}

/** Starts connecting; the answer stops every attempt and removes the listeners. */
export function startPetConnection(deps: ConnectionDeps): () => void {
  let stopped = false;
  let attempt = 0;
  let stateEvents = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let group: SubscriptionBundle | null = null;

  const connect = () => {
    let live = true;
    const mine = deps.subscribe({
      message: (p) => live && !stopped && deps.onMessage(p as PetMessage),
      focus: (p) => live && !stopped && deps.onFocus(focusMinutes(p)),
      state: (p) => {
        if (!live || stopped) return;
        stateEvents++;
        deps.onState(p as PetState);
      },
    });
    group = mine;
    mine.ready
      .then(async () => {
        if (stopped) return;
        const seen = stateEvents;
        const state = await deps.petReady();
        if (stopped || !live) return;
        // A state event that came while the call was under way is newer.
        if (stateEvents === seen) deps.onState(state);
        deps.onBanner(null);
        attempt = 0;
      })
      .catch(() => {
        if (stopped) return;
        live = false;
        mine.dispose();
        deps.onBanner(RECONNECT_TEXT);
        const delay = reconnectDelay(attempt);
        attempt++;
        timer = setTimeout(connect, delay);
      });
  };
  connect();
  return () => {
    stopped = true;
    clearTimeout(timer);
    group?.dispose();
  };
}
