// Key capture and the duplicate test of the shortcut field.

/** What the capture reads of a key event. */
export type KeyPress = {
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
};

/** The key name from the physical key, so every layout gives the same text. */
export function keyName(code: string): string | null {
  if (/^Key[A-Z]$/.test(code)) return code.slice(3);
  if (/^Digit[0-9]$/.test(code)) return code.slice(5);
  if (/^F([1-9]|1[0-2])$/.test(code)) return code;
  if (code === "Space") return "Space";
  return null;
}

/** Ctrl, Alt and Shift all held: more keys than a shortcut may use. */
export function tooManyKeys(e: KeyPress): boolean {
  return e.ctrlKey && e.altKey && e.shiftKey;
}

/** The combination text of a key press, or null when it makes none. */
export function captureCombination(e: KeyPress): string | null {
  const key = keyName(e.code);
  if (!key || tooManyKeys(e) || e.metaKey || !(e.ctrlKey || e.altKey)) return null;
  const parts: string[] = [];
  if (e.ctrlKey) parts.push("Ctrl");
  if (e.altKey) parts.push("Alt");
  if (e.shiftKey) parts.push("Shift");
  parts.push(key);
  return parts.join("+");
}

function normalise(combination: string): string {
  return combination
    .toLowerCase()
    .split("+")
    .map((part) => (part === "control" ? "ctrl" : part))
    .sort()
    .join("+");
}

/** Whether two of the non-empty combinations are the same, whatever their case or order. */
export function hasDuplicate(quickAdd: string, navigation: Record<string, string>): boolean {
  const seen = new Set<string>();
  for (const text of [quickAdd, ...Object.values(navigation)]) {
    if (!text) continue;
    const key = normalise(text);
    if (seen.has(key)) return true;
    seen.add(key);
  }
  return false;
}
