// Page start-up: theme and language are applied from the copies cached in local
// storage before anything renders, then taken from the settings and followed for
// the life of the page.
import { useSyncExternalStore } from "react";
import "@fontsource-variable/manrope/wght.css";
import "./appearance.css";
import { api } from "./api";
import { eventNames, listenEvent, subscribeEvent, type Remover } from "./events";
import { getLanguage, setLanguage, subscribeLanguage, type Language } from "./i18n";

export const LANGUAGE_KEY = "nilo-language";
export const APPEARANCE_KEY = "nilo-appearance";

function readStored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStored(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Storage can be unavailable; the settings remain the source of truth.
  }
}

type Theme = "light" | "dark";

// The style sheet knows one dark theme, on the root's data-theme; a page that
// follows the system is given the system's scheme there too, and again each
// time the system changes it while the page is open.
let forced: Theme | null = null;
let systemQuery: MediaQueryList | null | undefined;

function systemScheme(): MediaQueryList | null {
  if (systemQuery === undefined) {
    systemQuery = typeof window.matchMedia === "function" ? window.matchMedia("(prefers-color-scheme: dark)") : null;
    systemQuery?.addEventListener("change", showTheme);
  }
  return systemQuery;
}

function showTheme(): void {
  const theme: Theme = forced ?? (systemScheme()?.matches ? "dark" : "light");
  document.documentElement.setAttribute("data-theme", theme);
}

function choose(appearance: string | null): void {
  forced = appearance === "light" || appearance === "dark" ? appearance : null;
  showTheme();
}

/** "light" and "dark" force a theme; anything else follows the system. */
export function applyAppearance(appearance: string): void {
  choose(appearance);
  writeStored(APPEARANCE_KEY, appearance);
}

type PageKind = "workspace" | "sticky" | "pet";

const titles: Record<PageKind, Record<Language, string>> = {
  workspace: { en: "Nilo · Your daily quillmate", hinglish: "Nilo · Tumhara roz ka saathi" },
  sticky: { en: "Nilo sticky note", hinglish: "Nilo ka sticky note" },
  pet: { en: "Nilo", hinglish: "Nilo" },
};

/** The document title: chosen by the page's path, then by the language. */
export function pageTitle(language: Language, path = window.location.pathname): string {
  const kind: PageKind = path.includes("settings") ? "workspace" : path.includes("sticky") ? "sticky" : "pet";
  return titles[kind][language];
}

export function applyPageLanguage(language: Language): void {
  setLanguage(language);
  document.documentElement.lang = language === "hinglish" ? "hi-Latn" : "en";
  document.title = pageTitle(language);
  writeStored(LANGUAGE_KEY, language);
}

const languageOf = (value: unknown): Language => (value === "hinglish" ? "hinglish" : "en");
const isPrefsScope = (scope: unknown) => scope === "prefs" || scope === "all";

function settingOf(prefs: unknown, key: string): unknown {
  return prefs && typeof prefs === "object" ? (prefs as Record<string, unknown>)[key] : undefined;
}

/** Gives the remover of its subscription, which pages never need: the theme is followed for the page's life. */
export function startAppearanceSync(): Remover {
  choose(readStored(APPEARANCE_KEY));
  // Answers can arrive out of order: only the one asked for last may set the theme,
  // and none once the sync has been stopped.
  let refreshes = 0;
  const refresh = () => {
    const number = ++refreshes;
    api.prefsGet().then(
      (prefs) => {
        if (number !== refreshes) return;
        const appearance = settingOf(prefs, "appearance");
        applyAppearance(typeof appearance === "string" ? appearance : "system");
      },
      () => undefined,
    );
  };
  refresh();
  const unsubscribe = subscribeEvent(eventNames.changed, (scope) => {
    if (isPrefsScope(scope)) refresh();
  });
  return () => {
    refreshes += 1;
    unsubscribe();
  };
}

let languageRefreshes = 0;

export async function startLanguageSync(): Promise<Remover> {
  applyPageLanguage(languageOf(readStored(LANGUAGE_KEY)));
  const refresh = async () => {
    const number = ++languageRefreshes;
    try {
      const prefs = await api.prefsGet();
      if (number === languageRefreshes) applyPageLanguage(languageOf(settingOf(prefs, "language")));
    } catch {
      // The cached language stays in force.
    }
  };
  let remover: Remover = () => undefined;
  try {
    remover = await listenEvent(eventNames.changed, (scope) => {
      if (isPrefsScope(scope)) void refresh();
    });
  } catch {
    // Without the listener the page keeps its language until it is reloaded.
  }
  await refresh();
  return remover;
}

/** The current language; re-renders the component when it changes. */
export function useLanguage(): Language {
  return useSyncExternalStore(subscribeLanguage, getLanguage, getLanguage);
}

/** Glow colours around the robot's face by the setting `screenTheme`; unknown values use the plain glow. */
export const screenThemeTints: Readonly<Record<string, string>> = {
  mint: "#b0c2c3",
  sky: "#c9e4f7",
  peach: "#f9dcc8",
  lilac: "#e0d4f5",
};
export const plainFaceGlow = "#c6ede3";
