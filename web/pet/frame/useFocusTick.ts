// The status line shows a focus session's minutes left; the page draws again
// as each minute turns so the number stays true without a running clock.
import { useEffect } from "react";
import type { PetState } from "../../shared";
import type { PetStore } from "./petStore";

/** Moves the store's clock at each whole minute left of the focus session `focus`. */
export function useFocusMinuteTick(store: PetStore, focus: PetState["focus"]) {
  useEffect(() => {
    if (!focus) return;
    const endsAt = focus.endsAtMs;
    let timer: ReturnType<typeof setTimeout>;
    const arm = () => {
      const remaining = endsAt - Date.now();
      if (remaining <= 0) return;
      timer = setTimeout(() => {
        store.dispatch("clock", Date.now());
        arm();
      }, (remaining % 60_000) + 50);
    };
    arm();
    return () => clearTimeout(timer);
  }, [store, focus]);
}
