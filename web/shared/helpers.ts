// Small helpers every page shares. They reach the shell through the bridge itself,
// never through the command client: the client loads the preview backend, which
// uses these helpers.
import { bridge, hasBridge } from "./bridge";

/** The note colour ids, in the order the notes pages offer them. */
export const noteColors = ["plain", "yellow", "mint", "sky", "pink", "violet"] as const;
export type NoteColor = (typeof noteColors)[number];

/** Moves a frameless window with the pointer, as a title bar would. Does nothing in a plain browser. */
export async function startWindowDrag(): Promise<void> {
  if (!hasBridge()) return;
  const channel = await bridge();
  await channel.startDragging();
}
