// Translation: English sentences are their own keys. This placeholder only fills
// numbered placeholders; the full module replaces it.
export function translate(text: string, ...args: Array<string | number>): string {
  return text.replace(/\{(\d+)\}/g, (m, i) => (Number(i) < args.length ? String(args[Number(i)]) : m));
}
