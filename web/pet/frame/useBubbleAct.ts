// A bubble may come with an act of the robot's (a wave, a jump); it plays
// once when the bubble is ready to be read, not again on each render.
import { useEffect, useRef, useState } from "react";
import { activityDuration } from "../activities";
import type { Bubble } from "../bubbles/queue";

/** The act the displayed bubble's robot plays now, or null. */
export function useBubbleAct(ready: boolean, displayed: Bubble | null): string | null {
  const [bubbleAct, setBubbleAct] = useState<{ key: number; act: string } | null>(null);
  // A bubble replaced under the same key does not play its act again.
  const bubble = useRef(displayed);
  bubble.current = displayed;
  const key = displayed?.key;
  useEffect(() => {
    const shown = bubble.current;
    if (!ready || !shown || shown.hold || !shown.act || shown.act === "type") return;
    const act = shown.act;
    setBubbleAct({ key: shown.key, act });
    const ms = activityDuration(act);
    if (ms <= 0) return;
    const timer = setTimeout(() => setBubbleAct((b) => (b?.key === shown.key ? null : b)), ms);
    return () => clearTimeout(timer);
  }, [ready, key]);
  return bubbleAct && displayed && bubbleAct.key === displayed.key ? bubbleAct.act : null;
}
