// During the catch story the robot's eyes follow the cursor. On the desktop
// the cursor is asked of the native side, since it is mostly outside the
// window; in a browser the page's own pointer moves give it.
import { useCallback, useEffect, useRef, useState } from "react";
import { api } from "../../shared";
import type { PetPointer } from "../behaviour/pointer";
import type { Offset } from "../behaviour/stage";

const CHASE_POLL_MS = 250;
const CHASE_POINTER_MS = 100;
const clampUnit = (v: number) => Math.min(1, Math.max(-1, v));
const gazeOf = (o: Offset) => ({ x: clampUnit(o.x / 100), y: clampUnit(o.y / 100) });

/** Where the robot looks while `chasing` (null: straight ahead), and `lookAt` for the page's pointer moves. */
export function useChaseGaze(chasing: boolean, desktop: boolean, robotSize: number, pointer: PetPointer) {
  const [chaseLook, setChaseLook] = useState<{ x: number; y: number } | null>(null);
  const lastGazeAt = useRef(0);
  useEffect(() => {
    setChaseLook(null);
    if (!chasing || !desktop) return;
    let alive = true;
    let timer: ReturnType<typeof setTimeout>;
    const ask = async () => {
      const at = await api.petCursor(robotSize).catch(() => null);
      if (!alive) return;
      if (at) {
        const gaze = gazeOf(at);
        setChaseLook((g) => (g && g.x === gaze.x && g.y === gaze.y ? g : gaze));
      } else {
        setChaseLook(null);
        pointer.cursorAway();
      }
      timer = setTimeout(() => void ask(), CHASE_POLL_MS);
    };
    void ask();
    return () => {
      alive = false;
      clearTimeout(timer);
    };
  }, [chasing, desktop, robotSize, pointer]);

  /** Follows a page pointer at `offset` from the robot's head; a browser's moves come often, so a few a second. */
  const lookAt = useCallback(
    (offset: Offset) => {
      if (!chasing || desktop || Date.now() - lastGazeAt.current < CHASE_POINTER_MS) return;
      lastGazeAt.current = Date.now();
      setChaseLook(gazeOf(offset));
    },
    [chasing, desktop],
  );
  return { chaseLook, lookAt };
}
