import { bench, describe } from "vitest";
import { classifyTyped, typedPreview } from "./typed";

// The preview line is worked out again after every pause in typing; classifying
// and previewing a long line must stay well under a millisecond.
const NOW = new Date(2026, 2, 10, 10, 0, 20);

const REMINDER = (
  "remind me to send the quarterly report to the finance team and copy my manager, then book the room " +
  "for the review and the follow-up, 10 minutes before the meeting every monday and thursday at 3pm please"
).slice(0, 200);
const NOTE = "note: a long thought about the project and the people on it, with no time words at all, ".repeat(3).slice(0, 200);
const NO_TIME = "a long line without any time words at all, just thoughts about the project and the people on it, ".repeat(3).slice(0, 200);

describe("classifyTyped and typedPreview, 200-character lines", () => {
  for (const [name, line] of [
    ["reminder", REMINDER],
    ["note command", NOTE],
    ["no time", NO_TIME],
  ] as const) {
    // The preview classifies the line itself; the page calls only this on a pause.
    bench(`preview of a ${name} (${line.length} chars)`, () => {
      typedPreview(line, NOW);
    });
    bench(`classify a ${name} (${line.length} chars)`, () => {
      classifyTyped(line, NOW);
    });
  }
});
