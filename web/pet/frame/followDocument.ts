// What the page learns from the browser about how it is seen: a hidden page
// stills the robot and its voice, and the system's reduced-motion setting
// stills the animations.
import type { PetStore } from "./petStore";

export const REDUCED_MOTION_QUERY = "(prefers-reduced-motion: reduce)";

/** Keeps the store's document visibility and reduced-motion flags current; returns the remover. */
export function followDocument(store: PetStore): () => void {
  const motion = window.matchMedia(REDUCED_MOTION_QUERY);
  const visibility = () => store.dispatch("docVisible", !document.hidden);
  const reduced = () => store.dispatch("osReducedMotion", motion.matches);
  // What changed between the store's start and this subscription counts too.
  visibility();
  reduced();
  document.addEventListener("visibilitychange", visibility);
  motion.addEventListener("change", reduced);
  return () => {
    document.removeEventListener("visibilitychange", visibility);
    motion.removeEventListener("change", reduced);
  };
}
