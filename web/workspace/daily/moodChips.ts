import { translate } from "../../shared";

/** How the day felt, in the order the form shows them. */
export const moodChips = ["Great day", "Steady day", "Tough day"] as const;
export type MoodChip = (typeof moodChips)[number];

// A chip counts as chosen in either language, so switching the language keeps it.
function prefixesOf(chip: MoodChip): string[] {
  return [`${chip}.`, `${translate(chip, null, "hinglish")}.`];
}

/** The first chip the reflection starts with, and the exact prefix it starts with. */
export function selectedMood(reflection: string): { chip: MoodChip; prefix: string } | null {
  for (const chip of moodChips) {
    const prefix = prefixesOf(chip).find((p) => reflection.startsWith(p));
    if (prefix) return { chip, prefix };
  }
  return null;
}

/** The reflection after pressing a chip: pressing the chosen one takes it off, another replaces it. */
export function pressMood(reflection: string, chip: MoodChip): string {
  const current = selectedMood(reflection);
  const rest = current ? reflection.slice(current.prefix.length).replace(/^\s+/, "") : reflection;
  if (current?.chip === chip) return rest;
  return `${translate(chip)}. ${rest}`;
}
