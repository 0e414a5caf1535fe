import { afterEach, describe, expect, it } from "vitest";
import {
  englishKeyOf,
  fillPlaceholders,
  formatDate,
  getLanguage,
  RENDER_CACHE_LIMIT,
  retranslate,
  setLanguage,
  subscribeLanguage,
  translate,
} from "./i18n";

afterEach(() => setLanguage("en"));

describe("translate", () => {
  it.each([
    // key, values, language, expected
    ["Every {0} at {1}", ["Monday", "09:00"], "hinglish", "Har Monday 09:00 par"],
    ["Next: {0}", undefined, "en", "Next: {0}"],
    ["Next: {0}", undefined, "hinglish", "Agla: {0}"],
    ["{0} of {1}", [3, 5], "en", "3 of 5"],
    ["{0} of {1}", [3, 5], "hinglish", "5 mein se 3"],
    ["{0} {1} still open.", [2, "tasks"], "hinglish", "2 tasks abhi baaki hain."],
    ["No entry for {0} here", ["this"], "hinglish", "No entry for this here"],
    ["Done", undefined, "hinglish", "Ho gaya"],
    ["{0}{1}. Last edited {2}.", ["Plan", ", 1 word", "today"], "hinglish", "Plan, 1 word. Aakhri badlav today."],
  ] as const)("%s with %j in %s", (key, values, language, expected) => {
    setLanguage(language);
    expect(translate(key, values)).toBe(expected);
  });

  it("takes values as trailing arguments too", () => {
    setLanguage("hinglish");
    expect(translate("{0} of {1}", 3, 5)).toBe("5 mein se 3");
  });

  it("renders in an explicit language without changing the current one", () => {
    expect(translate("Done", null, "hinglish")).toBe("Ho gaya");
    expect(getLanguage()).toBe("en");
  });
});

describe("fillPlaceholders", () => {
  it.each([
    ["{0} and {1}", ["a"], "a and {1}"],
    ["{0}", ["{1}", "x"], "{1}"], // inserted values are not scanned again
    ["{count} left", { count: 0 }, "0 left"],
    ["{a}{b}", { a: null, b: undefined }, "{a}{b}"],
    ["{0} ok", [1234567], "1234567 ok"],
  ] as const)("%s with %j", (text, values, expected) => {
    expect(fillPlaceholders(text, values)).toBe(expected);
  });
});

describe("language state", () => {
  it("calls listeners in order, only on a real change", () => {
    const calls: string[] = [];
    const offA = subscribeLanguage(() => calls.push("a"));
    const offB = subscribeLanguage(() => calls.push("b"));
    setLanguage("en");
    expect(calls).toEqual([]);
    setLanguage("hinglish");
    offA();
    setLanguage("en");
    offB();
    expect(calls).toEqual(["a", "b", "b"]);
  });
});

describe("rendering cache", () => {
  it("re-renders kept texts in the new language and finds their English key", () => {
    setLanguage("hinglish");
    const shown = translate("Done");
    expect(englishKeyOf(shown)).toBe("Done");
    setLanguage("en");
    expect(retranslate(shown)).toBe("Done");
    expect(retranslate("")).toBe("");
    expect(retranslate(undefined)).toBe("");
    expect(retranslate("never rendered")).toBe("never rendered");
    expect(englishKeyOf("never rendered")).toBe("never rendered");
  });

  it("lets the later of two renderings to the same text decide", () => {
    setLanguage("hinglish");
    translate("minutes");
    translate("minute");
    setLanguage("en");
    expect(retranslate("minute")).toBe("minute");
    setLanguage("hinglish");
    translate("minute");
    translate("minutes");
    setLanguage("en");
    expect(retranslate("minute")).toBe("minutes");
  });

  it("drops the first stored text after 513 distinct renderings", () => {
    setLanguage("hinglish");
    const first = translate("Snooze");
    for (let i = 0; i < RENDER_CACHE_LIMIT; i++) translate("filler {0}", [i]);
    setLanguage("en");
    expect(retranslate(first)).toBe(first);
    expect(retranslate("filler 511")).toBe("filler 511");
  });

  it("keeps the place of a text stored again", () => {
    setLanguage("hinglish");
    const kept = translate("Skip");
    for (let i = 0; i < RENDER_CACHE_LIMIT - 1; i++) translate("pad {0}", [i]);
    translate("Skip"); // stored again: keeps its old, oldest place
    translate("one more");
    setLanguage("en");
    expect(retranslate(kept)).toBe(kept);
  });
});

describe("formatDate", () => {
  const monday = new Date(2026, 11, 14, 10, 0);

  it.each([
    [{ weekday: "short" }, "Som"],
    [{ weekday: "long", day: "numeric", month: "long" }, "Somvaar, 14 December"],
    [{ day: "numeric", month: "short" }, "14 Dec"],
  ] as const)("in Hinglish with %j", (options, expected) => {
    setLanguage("hinglish");
    expect(formatDate(monday, options)).toBe(expected);
  });

  it("leaves English dates to the system locale", () => {
    const options = { weekday: "long", day: "numeric", month: "long" } as const;
    expect(formatDate(monday, options)).toBe(new Intl.DateTimeFormat(undefined, options).format(monday));
  });
});
