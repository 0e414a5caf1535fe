import { useLayoutEffect, type RefObject } from "react";

/**
 * Tightens the sidebar (less spacing, smaller icons, no hints and no caption)
 * when its full layout would not fit the window's height: a sidebar that
 * scrolls shows entries, the logo or a hint cut in half. The need is
 * measured, not guessed from the window's height:
 * the entries are longer in Hinglish, and the quiet-mode line comes and goes.
 * Measuring drops the class and sets it again in one go, before anything is
 * drawn (the observer is in place before the first frame), so the full
 * layout never shows where it does not fit.
 */
export function useSidebarFit(sidebar: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const side = sidebar.current;
    if (!side || typeof ResizeObserver === "undefined") return;
    const fit = () => {
      side.classList.remove("is-tight");
      side.classList.toggle("is-tight", side.scrollHeight > side.clientHeight + 1);
    };
    // The window's height, and what the sidebar holds: its texts follow the
    // language, its bottom the quiet-mode line.
    const observer = new ResizeObserver(fit);
    observer.observe(side);
    for (const part of side.children) observer.observe(part);
    return () => observer.disconnect();
  }, [sidebar]);
}
