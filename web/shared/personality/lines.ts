// Picking what Nilo says: the personality's line packs in both languages, picks
// that do not repeat themselves, the quiet chattiness, and lines that follow a
// language change by re-rendering the variant with the same index.
import { getLanguage, rememberRendering, retranslate, translate, type Language } from "../i18n";
import type { Chattiness, NudgeKind, Personality } from "../records";
import { englishLines } from "./english";
import { hinglishLines } from "./hinglish";
import type { LineKey, LineTable } from "./keys";

export { lineKeys, linePlaceholders, type LineKey, type LineTable } from "./keys";

export type PersonalityPack = {
  id: Personality;
  kind: "personality";
  version: string;
  label: string;
  about: string;
  lines: LineTable;
};

export const personalities: readonly Personality[] = ["buddy", "coach", "savage"];

const packs: Record<Language, Record<Personality, PersonalityPack>> = {
  en: {
    buddy: { id: "buddy", kind: "personality", version: "1.1.0", label: "Buddy", about: "Warm and light. The default.", lines: englishLines.buddy },
    coach: { id: "coach", kind: "personality", version: "1.1.0", label: "Coach", about: "Brisk and encouraging.", lines: englishLines.coach },
    savage: { id: "savage", kind: "personality", version: "1.1.0", label: "Savage", about: "Teases the situation, never you.", lines: englishLines.savage },
  },
  hinglish: {
    buddy: { id: "buddy", kind: "personality", version: "1.0.0", label: "Dost", about: "Pyaar se, halki baatein. Default andaaz.", lines: hinglishLines.buddy },
    coach: { id: "coach", kind: "personality", version: "1.0.0", label: "Coach", about: "Seedhi baat, agla chhota step.", lines: hinglishLines.coach },
    savage: { id: "savage", kind: "personality", version: "1.0.0", label: "Masti", about: "Thodi chhed-chhaad, dil se dost.", lines: hinglishLines.savage },
  },
};

function knownPersonality(id: string | null | undefined): Personality {
  return id === "coach" || id === "savage" ? id : "buddy";
}

export function personalityPack(id: Personality | string, language: Language = getLanguage()): PersonalityPack {
  return packs[language][knownPersonality(id)];
}

export type Random = () => number;

// Each memory key keeps the variants used in its current round and the last pick.
const memory = new Map<string, { used: Set<number>; last: number }>();

/** Forgets every pick (for tests: the page keeps its memory for its life). */
export function resetPicks(): void {
  memory.clear();
}

/** An index into a list of `count` variants that does not repeat within a round. */
export function pickWithoutRepeat(memoryKey: string, count: number, random: Random = Math.random): number {
  if (count <= 1) return 0;
  let entry = memory.get(memoryKey);
  if (!entry) {
    entry = { used: new Set(), last: -1 };
    memory.set(memoryKey, entry);
  }
  let candidates = [...Array(count).keys()].filter((i) => !entry.used.has(i));
  if (candidates.length === 0) {
    entry.used.clear();
    candidates = [...Array(count).keys()].filter((i) => i !== entry.last);
  }
  const pick = candidates[Math.min(candidates.length - 1, Math.floor(random() * candidates.length))];
  entry.used.add(pick);
  entry.last = pick;
  return pick;
}

const quietSilenced: ReadonlySet<LineKey> = new Set(["nudge_done", "milestone", "welcome_back", "welcome_back_break"]);

/** The variants a chattiness allows: all, or under "quiet" the shortest third. */
function variantsFor(personality: Personality, key: LineKey, chattiness: Chattiness, language: Language): readonly string[] {
  const all = personalityPack(personality, language).lines[key] ?? [];
  if (chattiness !== "quiet") return all;
  return [...all].sort((a, b) => a.length - b.length).slice(0, Math.ceil(all.length / 3));
}

function shortest(list: readonly string[]): string {
  return list.reduce((best, next) => (next.length < best.length ? next : best), list[0] ?? "");
}

export type LineValues = Readonly<Record<string, string | number | null | undefined>>;

const PLACEHOLDER = /\{(\w+)\}/g;
// Where a filled-in phrase opens a sentence: at the start of the line or after ". ", "? " or "! ".
const SENTENCE_START = /(^|[.?!]\s+)$/;

/**
 * Fills a line's placeholders in one pass, so a value is never searched for
 * placeholders itself (a reminder named "{count}" stays as typed). A missing
 * value fills in as empty text; texts other than the user's own `text` are
 * shown in the current language, and begin with a capital where they open a
 * sentence ("Little break? Look far away."), since the phrases are written
 * to sit inside one.
 */
export function fillLine(line: string, values: LineValues | null | undefined): string {
  return line.replace(PLACEHOLDER, (_whole, name: string, offset: number) => {
    const value = values && Object.prototype.hasOwnProperty.call(values, name) ? values[name] : undefined;
    if (value === undefined || value === null) return "";
    if (typeof value !== "string" || name === "text") return String(value);
    const text = retranslate(value);
    return SENTENCE_START.test(line.slice(0, offset)) ? text.charAt(0).toUpperCase() + text.slice(1) : text;
  });
}

/** A line for the key in the personality's voice, or null when the chattiness silences it. */
export function personalityLine(
  personality: Personality | string,
  key: LineKey,
  values: LineValues | null = null,
  chattiness: Chattiness | string = "normal",
  random: Random = Math.random,
): string | null {
  const who = knownPersonality(personality);
  const quiet = chattiness === "quiet";
  if (quiet && quietSilenced.has(key)) return null;
  const language = getLanguage();
  const variants = variantsFor(who, key, quiet ? "quiet" : "normal", language);
  if (variants.length === 0) return null;
  const index = pickWithoutRepeat(`${language}:${who}:${quiet ? "q:" : ""}${key}`, variants.length, random);
  const text = fillLine(variants[index], values);
  return rememberRendering(text, () => {
    const now = variantsFor(who, key, quiet ? "quiet" : "normal", getLanguage());
    return now.length === 0 ? text : fillLine(now[index % now.length], values);
  });
}

const actKeys = { move: "act_move", stretch: "act_stretch", eyes: "act_eyes", water: "act_water" } as const;
const actOrder = ["move", "stretch", "eyes", "water"] as const;

function joinPhrases(phrases: readonly string[], language: Language): string {
  if (phrases.length <= 1) return phrases[0] ?? "";
  return translate("{0} and {1}", [phrases.slice(0, -1).join(", "), phrases[phrases.length - 1]], language);
}

function shortestSentence(who: Personality, kinds: readonly string[], language: Language): string {
  const frame = shortest(personalityPack(who, language).lines.nudge_many) || "{actions}";
  const phrases = actOrder.filter((k) => kinds.includes(k)).map((k) => shortest(personalityPack(who, language).lines[actKeys[k]]));
  return fillLine(frame, { actions: joinPhrases(phrases, language) });
}

/** One sentence for several breaks at once, kept under 80 characters where the packs allow it. */
export function nudgeManySentence(
  personality: Personality | string,
  kinds: readonly NudgeKind[],
  chattiness: Chattiness | string = "normal",
  random: Random = Math.random,
): string {
  const who = knownPersonality(personality);
  const quiet = chattiness === "quiet";
  const language = getLanguage();
  const frames = variantsFor(who, "nudge_many", quiet ? "quiet" : "normal", language);
  const frame = frames.length > 0 ? frames[pickWithoutRepeat(`${language}:${who}:${quiet ? "q:" : ""}nudge_many`, frames.length, random)] : "{actions}";
  const budget = 80 - frame.replace("{actions}", "").length;
  const lines = personalityPack(who, language).lines;
  const present = actOrder.filter((k) => kinds.includes(k));
  let phrases = present.map((k) => {
    const list = lines[actKeys[k]];
    return quiet ? shortest(list) : list[pickWithoutRepeat(`${who}:${actKeys[k]}`, list.length, random)];
  });
  let joined = joinPhrases(phrases, language);
  if (joined.length > budget) {
    phrases = present.map((k) => shortest(lines[actKeys[k]]));
    joined = joinPhrases(phrases, language);
  }
  const text = fillLine(frame, { actions: joined });
  return rememberRendering(text, () => (getLanguage() === language ? text : shortestSentence(who, present, getLanguage())));
}

/** The greeting for the hour, always at the normal chattiness. */
export function greetingLine(personality: Personality | string, hour: number, random: Random = Math.random): string {
  const key: LineKey = hour < 12 ? "hi_morning" : hour < 17 ? "hi_afternoon" : "hi_evening";
  return personalityLine(personality, key, null, "normal", random) ?? "";
}

/** The word for each break kind inside a sentence, in English. */
export const breakWords: Readonly<Record<NudgeKind, string>> = { move: "walk", eyes: "eye break", water: "water", stretch: "stretch", break: "break" };

/** A break kind's word in the current language. */
export function breakWord(kind: NudgeKind): string {
  const word = breakWords[kind] ?? kind;
  return kind === "move" || kind === "eyes" || kind === "water" ? translate(word) : word;
}

/** What a finished focus offers as a treat: "a short walk and some water", or empty. */
export function breakTreatText(kinds: readonly NudgeKind[]): string {
  const parts: string[] = [];
  if (kinds.includes("move")) parts.push("a short walk");
  if (kinds.includes("water")) parts.push("some water");
  if (parts.length === 0) return "";
  const render = () => parts.map((part) => translate(part)).join(translate(" and "));
  return rememberRendering(render(), render);
}
