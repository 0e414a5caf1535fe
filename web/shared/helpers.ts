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

/** Hands the keyboard back to the user's own window (the pet page). Does nothing in a plain browser. */
export function giveFocusBack(): void {
  if (!hasBridge()) return;
  bridge()
    .then((channel) => channel.giveFocusBack())
    .catch(() => undefined);
}

/**
 * Where the floating layer of a control (a drop-down list, a menu) goes: into
 * the dialog or landmark that holds the control, so that a screen reader finds
 * it in the same region and a modal dialog keeps it above its backdrop; else the body.
 */
export function layerHost(control: Element | null): Element {
  return control?.closest("dialog, main, nav, aside, [role=main], [role=region], [role=dialog]") ?? document.body;
}
