// During the catch story the robot's eyes follow the cursor. On the desktop
// the cursor is asked of the native side, since it is mostly outside the
// window; in a browser the page's own pointer moves give it.
import { useCallback, useEffect, useRef, useState } from "react";
import { api } from "../../shared";
import type { PetPointer } from "../behaviour/pointer";
import type { Offset } from "../behaviour/stage";

const CHASE_POLL_MS = 250;
const CHASE_POINTER_MS = 100;
type Look = { x: number; y: number };
const clampUnit = (v: number) => Math.min(1, Math.max(-1, v));
const gazeOf = (o: Offset) => ({ x: clampUnit(o.x / 100), y: clampUnit(o.y / 100) });

/** Where the robot looks while `chasing` (null: straight ahead), and `lookAt` for the page's pointer moves. */
export function useChaseGaze(chasing: boolean, desktop: boolean, robotSize: number, pointer: PetPointer) {
  // The look belongs to one chase: a new one (or a new size or place to ask) starts straight ahead.
  const [chase, setChase] = useState<{ chasing: boolean; desktop: boolean; robotSize: number; look: Look | null }>({
    chasing,
    desktop,
    robotSize,
    look: null,
  });
  if (chase.chasing !== chasing || chase.desktop !== desktop || chase.robotSize !== robotSize) setChase({ chasing, desktop, robotSize, look: null });
  const setChaseLook = useCallback((next: Look | null | ((look: Look | null) => Look | null)) => {
    setChase((c) => ({ ...c, look: typeof next === "function" ? next(c.look) : next }));
  }, []);
  const lastGazeAt = useRef(0);
  useEffect(() => {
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
  }, [chasing, desktop, robotSize, pointer, setChaseLook]);

  /** Follows a page pointer at `offset` from the robot's head; a browser's moves come often, so a few a second. */
  const lookAt = useCallback(
    (offset: Offset) => {
      if (!chasing || desktop || Date.now() - lastGazeAt.current < CHASE_POINTER_MS) return;
      lastGazeAt.current = Date.now();
      setChaseLook(gazeOf(offset));
    },
    [chasing, desktop, setChaseLook],
  );
  return { chaseLook: chase.look, lookAt };
}
