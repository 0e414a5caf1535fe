// The status line shows a focus session's minutes left; the page draws again
// as each minute turns so the number stays true without a running clock.
import { useEffect, useState } from "react";
import type { PetState } from "../../shared";

/** Draws the page again at each whole minute left of the focus session `focus`. */
export function useFocusMinuteTick(focus: PetState["focus"]) {
  const [, setTick] = useState(0);
  useEffect(() => {
    if (!focus) return;
    const endsAt = focus.endsAtMs;
    let timer: ReturnType<typeof setTimeout>;
    const arm = () => {
      const remaining = endsAt - Date.now();
      if (remaining <= 0) return;
      timer = setTimeout(() => {
        setTick((n) => n + 1);
        arm();
      }, (remaining % 60_000) + 50);
    };
    arm();
    return () => clearTimeout(timer);
  }, [focus]);
}
