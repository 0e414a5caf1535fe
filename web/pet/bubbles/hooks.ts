// When a bubble is ready to be shown, when it speaks, and when its life ends.
import { useEffect, useRef, useState } from "react";
import type { VoiceName } from "../../shared/voice";

/** Whether the bubble with this key is ready: its intro ran and a short pause passed. */
export function useSpeaking(key: number | null, runIntro: (key: number) => Promise<void>, reducedMotion: boolean): boolean {
  const [readyKey, setReadyKey] = useState<number | null>(null);
  const intro = useRef(runIntro);
  intro.current = runIntro;
  useEffect(() => {
    setReadyKey(null);
    if (key === null) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    void intro.current(key).then(() => {
      if (!live) return;
      timer = setTimeout(() => live && setReadyKey(key), reducedMotion ? 0 : 700);
    });
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [key, reducedMotion]);
  return key !== null && readyKey === key;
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
  const end = useRef(onEnd);
  end.current = onEnd;
  useEffect(() => {
    if (key === null || !ready || ttlMs === undefined) return;
    const timer = setTimeout(() => end.current(), ttlMs);
    return () => clearTimeout(timer);
  }, [key, ready, ttlMs]);
}
