// When a bubble is ready to be shown, when it speaks, and when its life ends.
import { useEffect, useRef, useState } from "react";
import { useLatest } from "../../shared";
import type { VoiceName } from "../../shared/voice";

/** Whether the bubble with this key is ready: its intro ran and a short pause passed. */
export function useSpeaking(key: number | null, runIntro: (key: number) => Promise<void>, reducedMotion: boolean): boolean {
  // Readiness belongs to one key under one motion setting; a change of either starts over.
  const [state, setState] = useState({ key, reducedMotion, ready: false });
  if (state.key !== key || state.reducedMotion !== reducedMotion) setState({ key, reducedMotion, ready: false });
  const intro = useLatest(runIntro);
  useEffect(() => {
    if (key === null) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    void intro.current(key).then(() => {
      if (!live) return;
      timer = setTimeout(() => {
        if (live) setState((s) => (s.key === key && s.reducedMotion === reducedMotion ? { ...s, ready: true } : s));
      }, reducedMotion ? 0 : 700);
    });
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [key, reducedMotion, intro]);
  return key !== null && state.key === key && state.reducedMotion === reducedMotion && state.ready;
}

const SPOKEN_LIMIT = 128;

/** Speaks a bubble's clip once per bubble key. */
export function useMessageVoice(key: number | null, ready: boolean, clip: VoiceName | null, speak: (clip: VoiceName, kind: "message") => void): void {
  const spoken = useRef<number[]>([]);
  useEffect(() => {
    if (key === null || !ready || spoken.current.includes(key)) return;
    spoken.current.push(key);
    if (spoken.current.length > SPOKEN_LIMIT) spoken.current.shift();
    if (clip) speak(clip, "message");
  }, [key, ready, clip, speak]);
}

/** Ends a ready bubble after its life; a new bubble or a change of readiness starts over. */
export function useBubbleLife(key: number | null, ready: boolean, ttlMs: number | undefined, onEnd: () => void): void {
  const end = useLatest(onEnd);
  useEffect(() => {
    if (key === null || !ready || ttlMs === undefined) return;
    const timer = setTimeout(() => end.current(), ttlMs);
    return () => clearTimeout(timer);
  }, [key, ready, ttlMs, end]);
}
