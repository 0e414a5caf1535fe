// Notes: the text grammar and its helpers, the draft hook, the line editor and the menu button.
export * from "./notes";
export { useNoteDraft, normalizeWords, sameWords, type NoteDraft, type DraftWords, type SaveState } from "./useNoteDraft";
export { LiveNoteEditor, titleKeys, type LiveNoteEditorHandle } from "./LiveNoteEditor";
export { MenuItem, Popover } from "./Popover";
export { COLOR_NAMES, ColorSwatches } from "./colors";
import "./notes.css";
