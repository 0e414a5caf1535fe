// A pet that shows only when needed asks the native side to show its window
// while it has something to say or something open, and to hide it after.
import { useEffect, useMemo } from "react";
import { api } from "../../shared";
import type { PetStore } from "./petStore";
import { createShowHide } from "./showHide";

type ShowHide = {
  desktop: boolean;
  /** Whether the settings are loaded; nothing is shown or hidden before. */
  prefsLoaded: boolean;
  /** Whether the window should be on the screen now. */
  wanted: boolean;
  /** The bubble the window is wanted for, so the voice waits until it is shown. */
  wantedFor: number | null;
  /** Stops the voice; a hidden window says nothing. */
  stopVoice: () => void;
};

/** Steps the show/hide chain on each change of what is wanted; the store hears whether the window is shown, and for which bubble. */
export function useShowHide(store: PetStore, { desktop, prefsLoaded, wanted, wantedFor, stopVoice }: ShowHide) {
  const showHide = useMemo(
    () =>
      createShowHide({
        show: () => api.petShow(),
        hide: () => api.petHide(),
        stopVoice,
        onShown: (key) => store.dispatch("shown", key),
        onHidden: () => store.dispatch("hidden"),
      }),
    [store, stopVoice],
  );
  // Only a change of what is wanted steps the chain.
  useEffect(() => {
    if (!desktop || !prefsLoaded) return;
    showHide.change(wanted, wantedFor);
  }, [desktop, prefsLoaded, wanted, wantedFor, showHide]);
}
