// The interface tones, one table for the pages and the native side (which
// embeds uiTones.json and synthesises the same notes).
import table from "./uiTones.json";

export interface ToneNote {
  hz: number;
  at: number;
  ms: number;
  gain: number;
}

export type UiToneName = "tap" | "open" | "send" | "done" | "snooze" | "skip" | "undo";

export const uiTones: Readonly<Record<UiToneName, readonly ToneNote[]>> = table;
