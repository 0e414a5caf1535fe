import { beforeEach, describe, expect, it, vi } from "vitest";

const native = vi.hoisted(() => ({ answer: (): Promise<unknown> => Promise.resolve("linux") }));
vi.mock("./api", () => ({ api: { appPlatform: () => native.answer() } }));

import { setLanguage, translate } from "./i18n";

// A fresh module each time: the platform is remembered per page.
const freshPlatform = async () => {
  vi.resetModules();
  return await import("./platform");
};

beforeEach(() => setLanguage("en"));

describe("texts about starting with the system", () => {
  it.each([
    ["windows", "en", "Start with Windows", "Your reminders stay on this laptop. Start me with Windows?"],
    ["windows", "hinglish", "Windows ke saath shuru karo", "Tumhare reminders isi laptop par rehte hain. Windows ke saath mujhe shuru karun?"],
    ["linux", "en", "Start when I sign in", "Your reminders stay on this laptop. Start me when you sign in?"],
    ["linux", "hinglish", "Sign in karte hi shuru karo", "Tumhare reminders isi laptop par rehte hain. Sign in karte hi mujhe shuru karun?"],
  ] as const)("on %s in %s", async (platform, language, toggle, question) => {
    const { signInText } = await freshPlatform();
    setLanguage(language);
    expect(translate(signInText("Start with Windows", platform))).toBe(toggle);
    expect(translate(signInText("Your reminders stay on this laptop. Start me with Windows?", platform))).toBe(question);
  });

  it.each([
    ["the native side says windows", () => Promise.resolve("windows"), "Start with Windows"],
    ["the native side says linux", () => Promise.resolve("linux"), "Start when I sign in"],
    ["an answer it does not know", () => Promise.resolve("plan9"), "Start when I sign in"],
    ["no native side", () => Promise.reject("Command not found"), "Start when I sign in"],
  ])("follows the platform the page was given: %s", async (_, answer, toggle) => {
    native.answer = answer;
    const { loadPlatform, signInText } = await freshPlatform();
    // Before the answer, the sign-in words, true everywhere.
    expect(signInText("Start with Windows")).toBe("Start when I sign in");
    await loadPlatform();
    expect(signInText("Start with Windows")).toBe(toggle);
  });

  it("words every system text of other systems without Windows, in both languages, and keeps Windows' own words", async () => {
    const { systemText } = await freshPlatform();
    const windowsTexts = [
      "Start with Windows",
      "Your reminders stay on this laptop. Start me with Windows?",
      "Light or dark windows for Nilo. Auto follows your Windows setting.",
      "Auto: follow Windows",
      "Fewer and calmer animations. If Windows animations are turned off, this is always followed.",
      "To know when you’re in a call, it only checks whether the microphone or camera is in use (without keeping app names), full screen, and Windows Do not disturb.",
      "Messages are hidden from screen sharing and recordings.",
    ] as const;
    for (const language of ["en", "hinglish"] as const) {
      setLanguage(language);
      for (const text of windowsTexts) {
        const linux = translate(systemText(text, "linux"));
        expect(linux).not.toMatch(/Windows/);
        // Every wording is in the dictionary: a Hinglish reader never gets the English fallback.
        if (language === "hinglish") expect(linux).not.toBe(systemText(text, "linux"));
        expect(systemText(text, "windows")).toBe(text);
      }
    }
  });
});
