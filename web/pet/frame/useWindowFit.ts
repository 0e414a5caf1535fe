// The pet window is as tall as its column: the native side is asked to fit
// the window whenever the column's height changes.
import { useEffect, useRef, useState } from "react";
import { api } from "../../shared";
import { fitInOrder } from "./windowFit";

/** The window stands 2 px above the work area's bottom and is 8 px taller than its column. */
const FLOOR_GAP = 2;
const FIT_SLACK = 8;
const MAX_WINDOW = 720;
const MIN_COLUMN = 160;

/** The tallest column that keeps the whole window on the work area of its screen. */
function columnRoom(): number {
  const area = window.screen?.availHeight || MAX_WINDOW;
  return Math.max(MIN_COLUMN, Math.min(MAX_WINDOW, area - FLOOR_GAP) - FIT_SLACK);
}

/**
 * Fits the window to the column `column` points at; `room` is the column's
 * greatest height. The column never asks for more than the work area holds,
 * so the menu and the panel scroll inside rather than push the window's top
 * off the screen.
 */
export function useWindowFit() {
  const column = useRef<HTMLDivElement>(null);
  const [room, setRoom] = useState(columnRoom);
  useEffect(() => {
    const follow = () => setRoom(columnRoom());
    window.addEventListener("resize", follow);
    return () => window.removeEventListener("resize", follow);
  }, []);
  useEffect(() => {
    const element = column.current;
    if (!element) return;
    const ask = fitInOrder((height) => api.petFit(height));
    const fit = () => ask(Math.ceil(element.getBoundingClientRect().height) + FIT_SLACK);
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return { column, room };
}
