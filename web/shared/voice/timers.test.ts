import { afterEach, describe, expect, it } from "vitest";
import { retranslate, setLanguage } from "../i18n";
import { breakGuidance, breakTimerSeconds, durationWords, minutesUntilMidnight, parseTimerInput, relativeTimeText, timerFieldValue } from "./timers";

afterEach(() => setLanguage("en"));

describe("break timers", () => {
  it.each([
    [["eyes"], {}, 20],
    [["eyes", "move"], {}, 120],
    [["move"], { move: 45 }, 45],
    [["eyes"], { eyes: 2 }, 5],
    [["water", "break"], { break: 60 }, 60],
  ] as const)("%j with %j → %i s", (kinds, timers, seconds) => {
    expect(breakTimerSeconds(kinds, timers)).toBe(seconds);
  });

  it.each([
    [90, "en", "1 minute 30 seconds"],
    [120, "en", "2 minutes"],
    [20, "en", "20 seconds"],
    [61, "en", "1 minute 1 second"],
    [0, "en", "0 seconds"],
    [90, "hinglish", "1 minute 30 second"],
  ] as const)("durationWords(%i) in %s", (seconds, lang, text) => {
    setLanguage(lang);
    expect(durationWords(seconds)).toBe(text);
  });

  it("guides each kind, and several at once", () => {
    expect(breakGuidance(["eyes"], 20)).toBe("Look about 6 m away for 20 seconds and blink.");
    expect(breakGuidance(["move", "water"], 120)).toBe("Take your break. I'll count 2 minutes for you.");
    setLanguage("hinglish");
    expect(breakGuidance(["water"], 30)).toBe("30 second tak dheere dheere paani piyo.");
  });

  it("re-renders the whole countdown sentence in the new language, both ways", () => {
    const english = breakGuidance(["move"], 120);
    setLanguage("hinglish");
    const hinglish = retranslate(english);
    expect(hinglish).toBe("Khade ho jao aur 2 minute tak chalo-phiro.");
    setLanguage("en");
    expect(retranslate(hinglish)).toBe("Stand up and walk around for 2 minutes.");
    expect(retranslate(english)).toBe("Stand up and walk around for 2 minutes.");
  });

  it.each([
    [120, { value: "2", unit: "minutes" }],
    [90, { value: "90", unit: "seconds" }],
    [30, { value: "30", unit: "seconds" }],
  ])("timerFieldValue(%i)", (seconds, unit) => {
    expect(timerFieldValue(seconds)).toEqual(unit);
  });

  it.each([
    ["1,5", "minutes", { seconds: 90 }],
    [" 2 ", "minutes", { seconds: 120 }],
    ["4", "seconds", { error: "Choose from 5 seconds to 60 minutes." }],
    ["61", "minutes", { error: "Choose from 5 seconds to 60 minutes." }],
    ["", "seconds", { error: "Type a number. Choose from 5 seconds to 60 minutes." }],
    ["abc", "minutes", { error: "Type a number. Choose from 5 seconds to 60 minutes." }],
    ["-3", "seconds", { error: "Type a number. Choose from 5 seconds to 60 minutes." }],
    ["3600", "seconds", { seconds: 3600 }],
  ] as const)("parseTimerInput(%j, %s)", (text, unit, result) => {
    const answer = parseTimerInput(text, unit);
    expect(answer).toEqual(result);
  });
});

describe("time phrases", () => {
  const now = new Date(2026, 2, 10, 9, 0); // a Tuesday
  it.each([
    [20, "in 20 min"],
    [150, "in 2 h 30 min"],
    [120, "in 2 h"],
    [240, "at 13:00"],
    [60 * 16, "tomorrow at 1:00"],
    [60 * 40, "on Thu at 1:00"],
  ])("relativeTimeText(%i)", (minutes, text) => {
    expect(relativeTimeText(minutes, now)).toBe(text);
  });

  it.each([
    [new Date(2026, 2, 10, 23, 59, 30), 1],
    [new Date(2026, 2, 10, 0, 0, 0), 1440],
    [new Date(2026, 2, 10, 22, 0, 0), 120],
    [new Date(2026, 2, 10, 21, 59, 59), 121],
  ])("minutesUntilMidnight(%s) = %i", (date, minutes) => {
    expect(minutesUntilMidnight(date)).toBe(minutes);
  });
});
