import { afterEach, describe, expect, it } from "vitest";
import { durationFieldValue, minutesText, parseDurationInput, type DurationUnit } from "./durations";
import { setLanguage } from "./i18n";
import { durationWords, parseTimerInput } from "./voice/timers";

afterEach(() => setLanguage("en"));

describe("minutesText", () => {
  it.each([
    [1, "1 minute", "1 minute"],
    [5, "5 minutes", "5 minute"],
    [45, "45 minutes", "45 minute"],
    [60, "1 hour", "1 ghante"],
    [75, "75 minutes", "75 minute"],
    [90, "1.5 hours", "1.5 ghante"],
    [120, "2 hours", "2 ghante"],
    [1440, "1 day", "1 din"],
    [2880, "2 days", "2 din"],
    [2160, "36 hours", "36 ghante"],
    [525600, "365 days", "365 din"],
  ])("%i minutes read %j, in Hinglish %j", (minutes, english, hinglish) => {
    expect(minutesText(minutes)).toBe(english);
    setLanguage("hinglish");
    expect(minutesText(minutes)).toBe(hinglish);
  });
});

describe("durationFieldValue", () => {
  const mh: DurationUnit[] = ["minutes", "hours"];
  it.each([
    [45, mh, { value: 45, unit: "minutes" }],
    [60, mh, { value: 1, unit: "hours" }],
    [90, mh, { value: 1.5, unit: "hours" }],
    [100, mh, { value: 100, unit: "minutes" }],
    [1440, mh, { value: 24, unit: "hours" }],
    [1440, ["minutes", "hours", "days"], { value: 1, unit: "days" }],
    [2880, ["minutes", "hours", "days"], { value: 2, unit: "days" }],
    [30, ["hours", "days"], { value: 30, unit: "hours" }],
  ] as const)("%i minutes in %j show as %j", (minutes, units, shown) => {
    expect(durationFieldValue(minutes, units)).toEqual(shown);
  });
});

describe("reading a typed duration", () => {
  it.each([
    ["45", "minutes", { minutes: 45 }],
    ["1.5", "hours", { minutes: 90 }],
    ["1,5", "hours", { minutes: 90 }],
    [" 2 ", "hours", { minutes: 120 }],
    ["365", "days", { minutes: 525600 }],
    // Above 0, but rounds to no whole minute: only the range is said.
    ["0.004", "minutes", { error: "Choose from 1 minute to 365 days." }],
    ["0", "minutes", { error: "Type a number. Choose from 1 minute to 365 days." }],
    ["", "minutes", { error: "Type a number. Choose from 1 minute to 365 days." }],
    ["ten", "minutes", { error: "Type a number. Choose from 1 minute to 365 days." }],
    ["-5", "minutes", { error: "Type a number. Choose from 1 minute to 365 days." }],
    ["366", "days", { error: "Choose from 1 minute to 365 days." }],
  ] as const)("%j %s", (text, unit, reading) => {
    expect(parseDurationInput(text, unit, 1, 525600)).toEqual(reading);
  });

  it("the pause field's limits read in hours and days", () => {
    expect(parseDurationInput("2", "days", 5, 1440)).toEqual({ error: "Choose from 5 minutes to 1 day." });
  });
});

describe("timer fields", () => {
  it.each([
    ["2.5", "minutes", { seconds: 150 }],
    ["20", "seconds", { seconds: 20 }],
    ["4", "seconds", { error: "Choose from 5 seconds to 60 minutes." }],
    ["61", "minutes", { error: "Choose from 5 seconds to 60 minutes." }],
    ["x", "seconds", { error: "Type a number. Choose from 5 seconds to 60 minutes." }],
  ] as const)("%j %s", (text, unit, reading) => {
    expect(parseTimerInput(text, unit)).toEqual(reading);
  });

  it("durationWords says seconds in Hinglish without a plural", () => {
    expect(durationWords(150)).toBe("2 minutes 30 seconds");
    setLanguage("hinglish");
    expect(durationWords(150)).toBe("2 minute 30 second");
  });
});
