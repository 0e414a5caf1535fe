// TEMPORARY ADAPTER: the workspace reaches the shared page modules only through
// this file. Until the shared command client, events, translation, page start-up
// and icons land, it carries the least of each so the workspace can run; then it
// becomes plain re-exports.
import { createElement, useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { bridge, hasBridge } from "../../shared/bridge";

export type Language = "en" | "hinglish";
type Values = Readonly<Record<string, unknown>> | readonly unknown[];

let language: Language = "en";
const languageListeners = new Set<() => void>();
export function getLanguage(): Language {
  return language;
}
export function setLanguage(next: Language): void {
  if (next === language) return;
  language = next;
  for (const l of [...languageListeners]) l();
}
export function subscribeLanguage(listener: () => void): () => void {
  languageListeners.add(listener);
  return () => languageListeners.delete(listener);
}
export function useLanguage(): Language {
  return useSyncExternalStore(subscribeLanguage, getLanguage, getLanguage);
}

const hinglish: Record<string, string> = {};
const rendered = new Map<string, () => string>();
function fill(text: string, values?: Values | null): string {
  if (!values) return text;
  const record = values as Record<string, unknown>;
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    record[name] === undefined || record[name] === null ? whole : String(record[name]),
  );
}
export function translate(key: string, values?: Values | null): string {
  const render = () => fill(language === "hinglish" ? (hinglish[key] ?? key) : key, values);
  const text = render();
  rendered.set(text, render);
  return text;
}
export function retranslate(text: string | null | undefined): string {
  if (!text) return "";
  return rendered.get(text)?.() ?? text;
}
export function formatDate(date: Date, options: Intl.DateTimeFormatOptions): string {
  return date.toLocaleDateString(language === "hinglish" ? "en-IN" : undefined, options);
}

export function applyAppearance(appearance: string): void {
  const root = document.documentElement;
  if (appearance === "light" || appearance === "dark") root.setAttribute("data-theme", appearance);
  else root.removeAttribute("data-theme");
  try {
    localStorage.setItem("nilo-appearance", appearance);
  } catch {
    /* storage unavailable */
  }
}

export function isDesktop(): boolean {
  return hasBridge();
}

const preview: { prefs: Record<string, unknown> } = {
  prefs: {
    navigationShortcuts: { general: "Ctrl+Alt+S" },
    language: "en",
    robotSize: 96,
    autostart: true,
    reducedMotion: false,
    appearance: "system",
    roam: true,
    showOnlyWhenNeeded: false,
  },
};
function previewChanged(scope: string) {
  window.dispatchEvent(new CustomEvent("data://changed", { detail: scope }));
}
async function previewInvoke(command: string, args: Record<string, unknown>): Promise<unknown> {
  switch (command) {
    case "prefs_get":
      return { ...preview.prefs };
    case "prefs_set":
      Object.assign(preview.prefs, args.patch as object);
      previewChanged("prefs");
      return { ...preview.prefs };
    case "profile_get":
      return { name: null, personality: "buddy", chattiness: "normal", daysTogether: 1, foundingFriend: true };
    case "quiet_get":
      return { pausedUntilMs: null, dnd: false, wrappedUntil: null };
    case "dnd_set":
      previewChanged("quiet");
      return null;
    case "data_export":
      return "Documents/Quillmate export.json";
    case "data_delete_all":
      previewChanged("all");
      return null;
  }
  throw `unknown command ${command}`;
}

export async function invokeCommand<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  if (isDesktop()) return (await (await bridge()).invoke(command, args)) as T;
  return (await previewInvoke(command, args)) as T;
}

export function errorText(failure: unknown): string {
  if (typeof failure === "string") return translate(failure);
  if (failure instanceof Error) return translate(failure.message);
  return translate("Something went wrong");
}

export const api = {
  prefsGet: () => invokeCommand("prefs_get"),
  prefsSet: (patch: Record<string, unknown>) => invokeCommand("prefs_set", { patch }),
  dataExport: () => invokeCommand("data_export"),
  dataDeleteAll: () => invokeCommand("data_delete_all"),
  profileGet: () => invokeCommand("profile_get"),
  quietGet: () => invokeCommand("quiet_get"),
  dndSet: (on: boolean) => invokeCommand("dnd_set", { on }),
};

export const eventNames = { changed: "data://changed" } as const;
export function subscribeEvent(name: string, handler: (payload: unknown) => void): () => void {
  const listener = (e: Event) => handler((e as CustomEvent).detail);
  window.addEventListener(name, listener);
  return () => window.removeEventListener(name, listener);
}

export function useLiveQuery<T>(query: () => Promise<T>, scopes: readonly string[]): [T | null, () => void, string | null] {
  const [data, setData] = useState<T | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [cycle, setCycle] = useState(0);
  const runs = useRef(0);
  const key = JSON.stringify(scopes);
  useEffect(() => {
    let live = true;
    const words = JSON.parse(key) as string[];
    const run = () => {
      const n = ++runs.current;
      query().then(
        (v) => {
          if (live && n === runs.current) {
            setData(() => v);
            setError(null);
          }
        },
        (e) => {
          if (live && n === runs.current) setError(errorText(e));
        },
      );
    };
    const off = subscribeEvent(eventNames.changed, (p) => {
      if (p === "all" || words.includes(p as string)) run();
    });
    run();
    return () => {
      live = false;
      runs.current += 1;
      off();
    };
  }, [query, key, cycle]);
  const refresh = useCallback(() => setCycle((n) => n + 1), []);
  return [data, refresh, error];
}

const paths: Record<string, string> = {
  check: "M5 12.5l4.5 4.5L19 7.5",
  chevron: "M9 5l7 7-7 7",
  back: "M15 5l-7 7 7 7",
};
export function Icon({ name, size = 18, className, filled }: { name: string; size?: number; className?: string; filled?: boolean }) {
  return createElement(
    "svg",
    { width: size, height: size, viewBox: "0 0 24 24", className, "aria-hidden": true, fill: filled ? "currentColor" : "none", stroke: "currentColor", strokeWidth: 1.8, strokeLinecap: "round", strokeLinejoin: "round" },
    createElement("path", { d: paths[name] ?? "" }),
  );
}
