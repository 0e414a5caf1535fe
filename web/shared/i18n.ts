// Translation: every text a page shows is written in English and is also its own
// key in the English-to-Hinglish dictionary. Each window holds its own language;
// texts kept in component state are shown through `retranslate`, so a language
// change reaches them too.
import { dictionary } from "./dictionary";

export type Language = "en" | "hinglish";
export type Values = Readonly<Record<string, unknown>> | readonly unknown[];

const entries: ReadonlyMap<string, string> = new Map(Object.entries(dictionary));

let language: Language = "en";
const listeners = new Set<() => void>();

export const RENDER_CACHE_LIMIT = 512;
// Insertion order is the eviction order: a Map keeps the first position of a key
// when it is stored again, so storing never reorders the cache.
const renderCache = new Map<string, () => string>();
const englishKeys = new Map<string, string>();

export function getLanguage(): Language {
  return language;
}

export function setLanguage(next: Language): void {
  if (next === language) return;
  language = next;
  for (const listener of [...listeners]) listener();
}

export function subscribeLanguage(listener: () => void): () => void {
  // A Set would merge a listener added twice; wrap it so each subscription counts.
  const entry = () => listener();
  listeners.add(entry);
  return () => {
    listeners.delete(entry);
  };
}

/** Whether the dictionary holds this exact English text. */
export function hasEntry(key: string): boolean {
  return entries.has(key);
}

const PLACEHOLDER = /\{(\w+)\}/g;

export function fillPlaceholders(text: string, values?: Values | null): string {
  if (!values) return text;
  const record = values as Readonly<Record<string, unknown>>;
  return text.replace(PLACEHOLDER, (whole, name: string) => {
    const value = Object.prototype.hasOwnProperty.call(record, name) ? record[name] : undefined;
    return value === undefined || value === null ? whole : String(value);
  });
}

function render(key: string, values: Values | null | undefined, lang: Language): string {
  const source = lang === "hinglish" ? (entries.get(key) ?? key) : key;
  return fillPlaceholders(source, values);
}

export function rememberRendering(text: string, rerender: () => string): string {
  renderCache.set(text, rerender);
  if (renderCache.size > RENDER_CACHE_LIMIT) {
    const oldest = renderCache.keys().next().value as string;
    renderCache.delete(oldest);
  }
  return text;
}

function isValues(value: unknown): value is Values {
  return typeof value === "object" && value !== null;
}

/**
 * Renders an English key in the current language (or the one given).
 * Also accepts the values as trailing arguments: translate("{0} of {1}", 3, 5).
 */
export function translate(key: string, values?: Values | null, lang?: Language): string;
export function translate(key: string, ...values: Array<string | number>): string;
export function translate(key: string, ...rest: unknown[]): string {
  let values: Values | null | undefined;
  let lang: Language = language;
  if (rest.length > 0 && (typeof rest[0] === "string" || typeof rest[0] === "number")) {
    values = rest;
  } else {
    values = isValues(rest[0]) ? rest[0] : null;
    if (rest[1] === "en" || rest[1] === "hinglish") lang = rest[1];
  }
  const text = render(key, values, lang);
  const noValues = !values || (Array.isArray(values) ? values.length === 0 : Object.keys(values).length === 0);
  if (noValues && entries.has(key)) englishKeys.set(text, key);
  return rememberRendering(text, () => render(key, values, language));
}

export function textRenderer(text: string): () => string {
  return renderCache.get(text) ?? (() => text);
}

export function retranslate(text: string | null | undefined): string {
  if (!text) return "";
  const rerender = renderCache.get(text);
  return rerender ? rerender() : text;
}

export function englishKeyOf(text: string): string {
  return englishKeys.get(text) ?? text;
}

export function formatDate(date: Date, options: Intl.DateTimeFormatOptions): string {
  if (language !== "hinglish") return new Intl.DateTimeFormat(undefined, options).format(date);
  return new Intl.DateTimeFormat("en-IN", options)
    .formatToParts(date)
    .map((part) => (part.type === "weekday" ? translate(part.value) : part.value))
    .join("");
}
