// Where the cursor is, measured from the robot's head, for the stories that
// look at it or run after it. On the desktop the native side knows the
// cursor anywhere on the screen; in a browser only the page's own pointer
// moves tell it, and an old one is as good as none.
import { useCallback, useRef } from "react";
import { api, useLatest } from "../../shared";
import type { Offset } from "../behaviour/stage";

const POINTER_FRESH_MS = 1500;

/** The stage's element ref, an offset reader for page points, the cursor reader for stories, and `notePagePointer`. */
export function useStageCursor(desktop: boolean, robotSize: number) {
  const stageBox = useRef<HTMLDivElement>(null);
  const lastPointer = useRef<{ x: number; y: number; at: number } | null>(null);
  const size = useLatest(robotSize);
  /** The offset of a page point from the robot's head: the stage's centre, 0.35 of its height from the top. */
  const offsetFromStage = useCallback((x: number, y: number): Offset | null => {
    const box = stageBox.current?.getBoundingClientRect();
    if (!box) return null;
    return { x: x - (box.left + box.width / 2), y: y - (box.top + box.height * 0.35) };
  }, []);
  const readCursor = useCallback(async (): Promise<Offset | null> => {
    if (desktop) return api.petCursor(size.current).catch(() => null);
    const p = lastPointer.current;
    return p && Date.now() - p.at <= POINTER_FRESH_MS ? offsetFromStage(p.x, p.y) : null;
  }, [desktop, size, offsetFromStage]);
  /** Keeps a browser's page pointer for `readCursor`; the desktop asks the native side instead. */
  const notePagePointer = useCallback(
    (x: number, y: number) => {
      if (!desktop) lastPointer.current = { x, y, at: Date.now() };
    },
    [desktop],
  );
  return { stageBox, offsetFromStage, readCursor, notePagePointer };
}
