import { bench, describe } from "vitest";
import { parseTypedReminder } from "./parseTypedReminder";

// The quick input previews a parse on every keystroke, so one parse of a long
// sentence has to stay far below a frame.
const NOW = new Date(2025, 0, 6, 10, 0, 20);

const LONG_ENGLISH =
  "please remind me to send the quarterly report to the finance team and copy my manager, " +
  "then book the meeting room for the review, 10 minutes before the meeting every monday and thursday at 3pm";
const LONG_HINGLISH =
  "mujhe yaad dilana ki kal subah saade 7 baje gym jana hai aur raat 9 baje dawai leni hai, " +
  "phir dopahar ko mummy ko phone karna, bijli ka bill bharna aur doodh lana mat bhoolna please yaad dilana";
const NOTE = "a long note without any time words at all, just thoughts about the project and the people on it, ".repeat(2);

describe("parseTypedReminder, 200-character sentences", () => {
  bench(`English reminder (${LONG_ENGLISH.length} chars)`, () => {
    parseTypedReminder(LONG_ENGLISH, NOW);
  });
  bench(`Hinglish reminder (${LONG_HINGLISH.length} chars)`, () => {
    parseTypedReminder(LONG_HINGLISH, NOW);
  });
  bench(`note without a time (${NOTE.length} chars)`, () => {
    parseTypedReminder(NOTE, NOW);
  });
});
