// A pet that shows only when needed asks the native side to show its window
// while it has something to say or something open, and to hide it after.
import { useEffect, useMemo, useRef, useState } from "react";
import { api } from "../../shared";
import { createShowHide } from "./showHide";

type ShowHide = {
  desktop: boolean;
  /** Whether the settings are loaded; nothing is shown or hidden before. */
  prefsLoaded: boolean;
  /** Whether the window should be on the screen now. */
  wanted: boolean;
  /** The bubble the window is wanted for, so the voice waits until it is shown. */
  wantedFor: number | null;
};

/**
 * Whether the window is shown, and for which bubble. A hidden window stops
 * the voice; the voice is made after this (it needs to know whether the
 * window is shown), so it is handed over with `stopVoiceWith`.
 */
export function useShowHide({ desktop, prefsLoaded, wanted, wantedFor }: ShowHide) {
  const [shown, setShown] = useState(true);
  const [shownFor, setShownFor] = useState<number | null>(null);
  const voiceStop = useRef<() => void>(() => undefined);
  const showHide = useMemo(
    () =>
      createShowHide({
        show: () => api.petShow(),
        hide: () => api.petHide(),
        stopVoice: () => voiceStop.current(),
        onShown: (key) => {
          setShown(true);
          setShownFor(key);
        },
        onHidden: () => {
          setShown(false);
          setShownFor(null);
        },
      }),
    [],
  );
  // Only a change of what is wanted steps the chain.
  useEffect(() => {
    if (!desktop || !prefsLoaded) return;
    showHide.change(wanted, wantedFor);
  }, [desktop, prefsLoaded, wanted, wantedFor, showHide]);
  const stopVoiceWith = (stop: () => void) => {
    voiceStop.current = stop;
  };
  return { shown, shownFor, stopVoiceWith };
}
