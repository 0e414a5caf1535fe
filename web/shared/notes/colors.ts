import type { NoteColor } from "../helpers";

/** The colours' labels, English keys of the dictionary. */
export const COLOR_NAMES: Readonly<Record<NoteColor, string>> = {
  plain: "No color",
  yellow: "Yellow",
  mint: "Mint",
  sky: "Sky",
  pink: "Pink",
  violet: "Lavender",
};
