// Random sources for the behaviour tests: a small seeded generator
// (mulberry32), so every run draws the same numbers, and a scripted source
// that answers given numbers first.
import type { Random } from "./stories";

export function seeded(seed: number): Random {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** Answers the given numbers in order, then `rest` (a constant or a source). */
export function script(values: number[], rest: number | Random = 0.999): Random {
  const queue = [...values];
  return () => (queue.length > 0 ? queue.shift()! : typeof rest === "number" ? rest : rest());
}

export const constant = (value: number): Random => () => value;
