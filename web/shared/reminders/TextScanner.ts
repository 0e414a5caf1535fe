// Consumes phrases out of one sentence. Each matched phrase is blanked out of the
// working copy so that later searches cannot read the same words twice, and what
// nobody consumed is left over for the title.

export class TextScanner {
  private work: string;
  private readonly used: boolean[];

  constructor(text: string) {
    this.work = text.toLowerCase();
    this.used = new Array<boolean>(this.work.length).fill(false);
  }

  /** The lower-cased text with every consumed character replaced by a space. */
  get working(): string {
    return this.work;
  }

  /**
   * Consumes the first match of `pattern`. Only the first match is considered: when
   * `accept` rejects it, nothing is consumed and nothing is answered.
   */
  take(pattern: RegExp, accept?: (match: RegExpExecArray) => boolean): RegExpExecArray | null {
    pattern.lastIndex = 0;
    const match = pattern.exec(this.work);
    if (!match || match[0].length === 0) return null;
    if (accept && !accept(match)) return null;
    this.consume(match.index, match.index + match[0].length);
    return match;
  }

  /** Whether any character from `from` up to (not including) `to` was consumed. */
  consumedBetween(from: number, to: number): boolean {
    for (let i = Math.max(0, from); i < Math.min(to, this.used.length); i++) if (this.used[i]) return true;
    return false;
  }

  /** Consumes the characters from `start` up to (not including) `end`. */
  consume(start: number, end: number): void {
    this.work = this.work.slice(0, start) + " ".repeat(end - start) + this.work.slice(end);
    for (let i = start; i < end; i++) this.used[i] = true;
  }

  /**
   * The source text with every consumed character blanked. The source is used
   * when lower-casing kept its length (so positions agree); otherwise the working
   * copy stands in for it.
   */
  remainder(source: string): string {
    if (source.length !== this.work.length) return this.work;
    let out = "";
    let from = 0;
    for (let i = 0; i <= source.length; i++) {
      if (i === source.length || this.used[i]) {
        out += source.slice(from, i);
        if (i < source.length) out += " ";
        from = i + 1;
      }
    }
    return out;
  }
}
