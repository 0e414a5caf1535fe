// Small helpers every page shares.
import { bridge } from "./bridge";
import { isDesktop } from "./api";

/** The note colour ids, in the order the notes pages offer them. */
export const noteColors = ["plain", "yellow", "mint", "sky", "pink", "violet"] as const;
export type NoteColor = (typeof noteColors)[number];

/** Moves a frameless window with the pointer, as a title bar would. Does nothing in a plain browser. */
export async function startWindowDrag(): Promise<void> {
  if (!isDesktop()) return;
  const channel = await bridge();
  await channel.startDragging();
}
