// What a refusal shows of the caller's own text, as the desktop program shows
// it: never more than a few dozen bytes, so that a page sending megabytes
// never gets them back in an error sentence.

const encoder = new TextEncoder();
const decoder = new TextDecoder();

/**
 * `text` whole when its UTF-8 is at most `whole` bytes, else its first `cut`
 * bytes (back to the start of a character) followed by `tail`. Encoded once.
 */
function shortened(text: string, whole: number, cut: number, tail: string): string {
  const encoded = encoder.encode(text);
  if (encoded.length <= whole) return text;
  while (cut > 0 && (encoded[cut] & 0xc0) === 0x80) cut--;
  return decoder.decode(encoded.subarray(0, cut)) + tail;
}

/** A name the caller wrote (a key, a word, a command): whole up to 32 bytes, else its first 24 and "...". */
export function callerName(name: string): string {
  return shortened(name, 32, 24, "...");
}

/** A value the caller sent, as "found ..." names it: a string's first bytes, and only the kind of a list or an object. */
export function describeValue(value: unknown): string {
  if (value === null || value === undefined) return "null";
  if (typeof value === "boolean") return `boolean \`${value}\``;
  if (typeof value === "number") return Number.isInteger(value) ? `integer \`${value}\`` : `floating point \`${value}\``;
  if (typeof value === "string") return `string ${quoted(value)}`;
  return Array.isArray(value) ? "a list" : "an object";
}

/** A string in JSON quotes, cut to 40 bytes with `..."` when longer. */
export function quoted(text: string): string {
  return shortened(JSON.stringify(text), 40, 37, '..."');
}
