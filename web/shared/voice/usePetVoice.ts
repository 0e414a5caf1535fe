// The pet page's voice: speaks only when the gate allows it and keeps the
// current playback for the robot's mouth for as long as the clip lasts.
import { useCallback, useEffect, useRef, useState } from "react";
import type { PetState } from "../records";
import { useLatest } from "../useLatest";
import { clipDurationMs, type VoiceName } from "./clips";
import { playVoice, stopVoice, voiceAllowed, type Playback, type VoiceKind } from "./voice";

export function usePetVoice(enabled: boolean, volume: number, pet: PetState, visible: boolean) {
  const [playback, setPlayback] = useState<Playback | null>(null);
  const turn = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const settings = useLatest({ enabled, volume, pet, visible });

  const stop = useCallback(() => {
    turn.current++;
    clearTimeout(timer.current);
    setPlayback(null);
    stopVoice();
  }, []);

  const speak = useCallback((clip: VoiceName, kind: VoiceKind = "reaction") => {
    const now = settings.current;
    if (!voiceAllowed(now.enabled, now.pet, now.visible, kind)) return;
    const mine = ++turn.current;
    void playVoice(clip, kind, now.volume).then((started) => {
      if (!started || mine !== turn.current) return;
      setPlayback(started);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setPlayback((p) => (p === started ? null : p)), clipDurationMs(started.clip));
    });
  }, [settings]);

  const messagesAllowed = volume > 0 && voiceAllowed(enabled, pet, visible, "message");
  const wasAllowed = useRef(messagesAllowed);
  useEffect(() => {
    if (wasAllowed.current && !messagesAllowed) stop();
    wasAllowed.current = messagesAllowed;
  }, [messagesAllowed, stop]);
  const firstVolume = useRef(true);
  useEffect(() => {
    if (firstVolume.current) {
      firstVolume.current = false;
      return;
    }
    stop();
  }, [volume, stop]);
  useEffect(() => () => stop(), [stop]);

  return { speak, playback, stop };
}
