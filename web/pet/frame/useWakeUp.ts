// A robot picked up while asleep stays awake while the user is away, for a
// while; when the user comes back the robot is awake anyway.
import { useCallback, useEffect, useState } from "react";

const WOKE_UP_MS = 180_000;

/** Whether the robot was woken while the user is away, and how to wake it. */
export function useWakeUp(away: boolean) {
  const [wokeUp, setWokeUp] = useState(false);
  useEffect(() => {
    if (!wokeUp) return;
    if (!away) {
      setWokeUp(false);
      return;
    }
    const timer = setTimeout(() => setWokeUp(false), WOKE_UP_MS);
    return () => clearTimeout(timer);
  }, [wokeUp, away]);
  const wakeUp = useCallback(() => setWokeUp(true), []);
  return { wokeUp, wakeUp };
}
