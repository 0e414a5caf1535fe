// The small words that tie a time, day or repeat phrase to the rest of a sentence
// ("the 1st OF every month", "HAR roz raat", "15/3 KO", "lunch AT noon"). The
// phrase forms read the words that carry the meaning; the ties between and around
// them are left in the scanner, and the title is what the scanner leaves. They are
// taken only where they touch a phrase that was read, so the same words elsewhere
// stay the user's ("chapter 5 of the book", "mummy ko call karna").

import type { TextScanner } from "./TextScanner";

/** Words that belong to the time when they stand alone between two read phrases. */
const BETWEEN = new Set([
  "of", "the", "on", "at", "by", "in", "every", "each", "har",
  "ko", "ki", "ka", "ke", "se", "mein", "me", "main", "and", "aur", "&", ",",
]);
/** At most this many such words in a row are taken as one tie ("at the"). */
const MAX_BETWEEN = 2;

// A preposition that a read phrase already begins with keeps the word before it
// ("drop by at 6", "check in at 9"): only one of them can be the time's own.
const NOT_ALREADY_TIED = /^(?!(?:at|by|around|on|in)(?![a-z0-9]))/;

/** Words taken in front of a read phrase, when the phrase's own text matches. */
const BEFORE: ReadonlyMap<string, RegExp> = new Map([
  ["har", /^/],
  ["every", /^/],
  ["each", /^/],
  ["at", NOT_ALREADY_TIED],
  ["by", NOT_ALREADY_TIED],
  ["around", NOT_ALREADY_TIED],
  // Only before a repeat ("on every monday"): "AC on roz raat 10 baje" keeps its on.
  ["on", /^(?:every|each)(?![a-z0-9])/],
]);

/** Words taken right after a read phrase: Hinglish postpositions and the possessive. */
const AFTER = new Set([
  "ko", "ki", "ka", "ke", "se", "tak",
  "wala", "waala", "wali", "waali", "wale", "waale",
  "'s", "\u2019s",
]);

interface Word {
  text: string;
  start: number;
  end: number;
}

function leftWords(sc: TextScanner): Word[] {
  return [...sc.working.matchAll(/[^ ]+/g)].map((m) => ({ text: m[0], start: m.index, end: m.index + m[0].length }));
}

/**
 * Consumes the tie words around the phrases already read. `lower` is the text the
 * scanner started from (its lower-cased sentence), to see how a read phrase begins.
 */
export function takeTieWords(sc: TextScanner, lower: string): void {
  const length = sc.working.length;
  let words = leftWords(sc);
  const readBefore = (i: number): boolean => sc.consumedBetween(i > 0 ? words[i - 1].end : 0, words[i].start);
  const readAfter = (i: number): boolean =>
    sc.consumedBetween(words[i].end, i + 1 < words.length ? words[i + 1].start : length);

  // Runs of small words with a read phrase on both sides.
  const between: Word[] = [];
  for (let i = 0; i < words.length; ) {
    let j = i;
    while (j < words.length && BETWEEN.has(words[j].text) && (j === i || !readBefore(j))) j++;
    if (j > i && j - i <= MAX_BETWEEN && readBefore(i) && readAfter(j - 1)) between.push(...words.slice(i, j));
    i = Math.max(j, i + 1);
  }
  for (const w of between) sc.consume(w.start, w.end);

  // One word in front of a read phrase and one after it, not a chain of them.
  words = leftWords(sc);
  const taken: Word[] = [];
  words.forEach((w, i) => {
    const before = BEFORE.get(w.text);
    if (before && readAfter(i)) {
      const phrase = lower.slice(w.end).trimStart();
      if (before.test(phrase)) taken.push(w);
    } else if (AFTER.has(w.text) && readBefore(i)) {
      taken.push(w);
    }
  });
  for (const w of taken) sc.consume(w.start, w.end);
}
