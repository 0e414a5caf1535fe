// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const answers: Array<{ resolve(v: unknown): void; reject(e: unknown): void }> = [];
vi.mock("./api", () => ({
  isDesktop: () => false,
  api: {
    prefsGet: () =>
      new Promise((resolve, reject) => {
        answers.push({ resolve, reject });
      }),
  },
}));

// The system's colour scheme, which a test may turn while a page is open.
const system = Object.assign(new EventTarget(), { matches: false, media: "(prefers-color-scheme: dark)" });
const turnSystem = (dark: boolean) => {
  system.matches = dark;
  system.dispatchEvent(new Event("change"));
};
window.matchMedia = (query: string) => {
  if (query !== system.media) throw new Error(`unexpected media query ${query}`);
  return system as unknown as MediaQueryList;
};

const appearance = await import("./appearance");
const { getLanguage, setLanguage } = await import("./i18n");
const settle = () => new Promise((r) => setTimeout(r, 0));
const changed = (scope: string) => window.dispatchEvent(new CustomEvent("data://changed", { detail: scope }));

beforeEach(() => {
  answers.length = 0;
  window.localStorage.clear();
  document.documentElement.removeAttribute("data-theme");
  system.matches = false;
  setLanguage("en");
  window.history.replaceState(null, "", "/settings.html#general");
});
afterEach(() => window.history.replaceState(null, "", "/"));

describe("language at start", () => {
  it("shows the cached Hinglish at once and follows the settings when they answer", async () => {
    window.localStorage.setItem("nilo-language", "hinglish");
    const started = appearance.startLanguageSync();
    expect([getLanguage(), document.documentElement.lang, document.title]).toEqual(["hinglish", "hi-Latn", "Nilo · Tumhara roz ka saathi"]);
    await settle();
    answers[0].resolve({ language: "en" });
    (await started)();
    expect([getLanguage(), document.documentElement.lang, document.title]).toEqual(["en", "en", "Nilo · Your daily quillmate"]);
    expect(window.localStorage.getItem("nilo-language")).toBe("en");
  });

  it("drops the answer of an older refresh even when it arrives last", async () => {
    const started = appearance.startLanguageSync();
    await settle();
    answers[0].resolve({ language: "en" });
    const remove = await started;
    changed("prefs");
    changed("all");
    expect(answers).toHaveLength(3);
    answers[2].resolve({ language: "hinglish" });
    await settle();
    answers[1].resolve({ language: "en" });
    await settle();
    expect(getLanguage()).toBe("hinglish");
    changed("reminders");
    expect(answers).toHaveLength(3);
    remove();
  });

  it("starts in English when the settings fail", async () => {
    window.localStorage.setItem("nilo-language", "Hinglish");
    const started = appearance.startLanguageSync();
    await settle();
    answers[0].reject("database is busy after an earlier crash");
    (await started)();
    expect(getLanguage()).toBe("en");
  });

  it.each([
    ["/pet.html", "hinglish", "Nilo"],
    ["/pet.html", "en", "Nilo"],
    ["/sticky.html", "hinglish", "Nilo ka sticky note"],
    ["/settings.html", "en", "Nilo · Your daily quillmate"],
  ] as const)("titles %s in %s as %j", (path, language, title) => {
    expect(appearance.pageTitle(language, path)).toBe(title);
  });
});

describe("theme at start", () => {
  it.each([
    ["dark", false, "dark"],
    ["light", true, "light"],
    ["system", true, "dark"],
    ["system", false, "light"],
    [null, true, "dark"],
    ["sepia", false, "light"],
  ])("with the cached value %j and a dark system %j sets data-theme %j before the settings answer", (cached, dark, theme) => {
    if (cached) window.localStorage.setItem("nilo-appearance", cached);
    system.matches = dark;
    const stop = appearance.startAppearanceSync();
    expect(document.documentElement.getAttribute("data-theme")).toBe(theme);
    stop();
  });

  it("follows a change of the system's scheme while it follows the system, never while a theme is forced", () => {
    const root = document.documentElement;
    const seen: Array<string | null> = [];
    appearance.applyAppearance("system");
    for (const [look, dark] of [
      ["system", true],
      ["system", false],
      ["dark", false],
      ["light", true],
      ["system", true],
    ] as const) {
      if (look !== "system") appearance.applyAppearance(look);
      turnSystem(dark);
      seen.push(root.getAttribute("data-theme"));
    }
    appearance.applyAppearance("system");
    seen.push(root.getAttribute("data-theme"));
    expect(seen).toEqual(["dark", "light", "dark", "light", "light", "dark"]);
  });

  it("takes the setting when it arrives and puts the system's scheme in place of a forced theme for system", async () => {
    window.localStorage.setItem("nilo-appearance", "dark");
    const stop = appearance.startAppearanceSync();
    answers[0].resolve({ appearance: "system" });
    await settle();
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(window.localStorage.getItem("nilo-appearance")).toBe("system");
    changed("prefs");
    answers[1].resolve({ appearance: "light" });
    await settle();
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    stop();
  });

  it("keeps the theme of the newest answer and takes none after stopping", async () => {
    const stop = appearance.startAppearanceSync();
    changed("prefs");
    expect(answers).toHaveLength(2);
    answers[1].resolve({ appearance: "dark" });
    await settle();
    answers[0].resolve({ appearance: "light" });
    await settle();
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    changed("all");
    stop();
    answers[2].resolve({ appearance: "light" });
    await settle();
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
  });
});
