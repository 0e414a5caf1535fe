// A bubble may come with an act of the robot's (a wave, a jump); it plays
// once when the bubble is ready to be read, not again on each render.
import { useEffect, useState } from "react";
import { activityDuration } from "../activities";
import type { Bubble } from "../bubbles/queue";

const actOf = (bubble: Bubble | null) => (bubble && !bubble.hold && bubble.act && bubble.act !== "type" ? bubble.act : null);

/** The act the displayed bubble's robot plays now, or null. */
export function useBubbleAct(ready: boolean, displayed: Bubble | null): string | null {
  const key = displayed?.key ?? null;
  // The act is taken as the bubble becomes ready: a bubble replaced under the
  // same key does not play its act again, nor change it.
  const [play, setPlay] = useState({ key, ready, act: ready ? actOf(displayed) : null, over: false });
  if (play.key !== key || play.ready !== ready) setPlay({ key, ready, act: ready ? actOf(displayed) : null, over: false });
  useEffect(() => {
    const ms = play.act ? activityDuration(play.act) : 0;
    if (ms <= 0) return;
    const timer = setTimeout(() => setPlay((p) => (p.key === play.key && p.ready === play.ready ? { ...p, over: true } : p)), ms);
    return () => clearTimeout(timer);
  }, [play.key, play.ready, play.act]);
  return play.key === key && play.ready === ready && !play.over ? play.act : null;
}
