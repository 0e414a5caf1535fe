// A robot picked up while asleep stays awake while the user is away, for a
// while; when the user comes back the robot is awake anyway (the store ends
// the wake-up with the first state that is not away).
import { useCallback, useEffect } from "react";
import type { PetStore } from "./petStore";

const WOKE_UP_MS = 180_000;

/** Ends a wake-up after its time, and returns how to wake the robot. */
export function useWakeUp(store: PetStore, wokeUp: boolean) {
  useEffect(() => {
    if (!wokeUp) return;
    const timer = setTimeout(() => store.dispatch("wokeUp", false), WOKE_UP_MS);
    return () => clearTimeout(timer);
  }, [store, wokeUp]);
  return useCallback(() => store.dispatch("wokeUp", true), [store]);
}
