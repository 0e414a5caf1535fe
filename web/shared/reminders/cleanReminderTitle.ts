// Turns what is left of a typed sentence into a reminder title: drops the polite
// and "remind me" wrapping in English and Hinglish, stray punctuation, and one
// dangling connector word left behind where a time phrase was taken out.

const LEADING_PUNCT = " ,.;:!-\u2013\u2014";
const TRAILING_PUNCT = " ,.;:-\u2013\u2014";

const LEADING_PHRASES: RegExp[] = [
  /^(?:please|pls|plz) /i,
  /^(?:can|could) you /i,
  /^remind me (?:to|about|of|that) /i,
  /^remind me /i,
  /^(?:set (?:a )?)?reminder(?: (?:to|for)(?![a-z0-9])| ?[:-])?(?![a-z0-9]) */i,
  /^(?:don't|don\u2019t|dont|do not) forget (?:to )?/i,
  /^remember to /i,
  /^(?:mujhe )?yaad dila(?:na|o|dena| dena| dijiye|iye)?(?: ki)? /i,
  /^mujhe /i,
];

const TRAILING_PHRASES: RegExp[] = [
  / (?:please|pls|plz)$/i,
  / (?:yaad dila(?:na|o|dena| dena| dijiye)?|remind me)$/i,
];

// "aur" too: it is what stays behind between two Hinglish times ("9 baje aur raat 9 baje").
const CONNECTORS = "at|on|by|in|for|and|aur|ko|ka|ki|ke|se|mein|main|around|from";
const LEADING_CONNECTOR = new RegExp(`^(?:${CONNECTORS}) `, "i");
const TRAILING_CONNECTOR = new RegExp(` (?:${CONNECTORS})$`, "i");

export function collapseSpaces(text: string): string {
  return text.replace(/\s+/g, " ").trim();
}

// A loop rather than an end-anchored pattern: a pattern would look at every
// position of a long run of punctuation and take quadratic time.
function stripEnds(text: string, leading: string, trailing: string): string {
  let start = 0;
  let end = text.length;
  while (start < end && leading.includes(text.charAt(start))) start++;
  while (end > start && trailing.includes(text.charAt(end - 1))) end--;
  return text.slice(start, end);
}

export function cleanReminderTitle(text: string): string {
  let title = collapseSpaces(text).replace(/ (?=[,.!?;:])/g, "");
  for (;;) {
    const before = title;
    title = stripEnds(title, LEADING_PUNCT, TRAILING_PUNCT);
    for (const phrase of LEADING_PHRASES) title = title.replace(phrase, "");
    for (const phrase of TRAILING_PHRASES) title = title.replace(phrase, "");
    title = title.replace(LEADING_CONNECTOR, "").replace(TRAILING_CONNECTOR, "");
    if (title === before) break;
  }
  return title.length === 0 ? title : title.charAt(0).toUpperCase() + title.slice(1);
}
