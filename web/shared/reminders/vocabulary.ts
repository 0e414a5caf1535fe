// The words the parser knows, in English and Hinglish, and the pattern fragments
// built from them. Everything is matched on lower-cased text.

export type PartOfDay = "morning" | "afternoon" | "evening" | "night";

export const NUMBER_WORDS: Readonly<Record<string, number>> = {
  one: 1, two: 2, three: 3, four: 4, five: 5, six: 6, seven: 7, eight: 8, nine: 9, ten: 10,
  eleven: 11, twelve: 12, fifteen: 15, twenty: 20, thirty: 30,
  ek: 1, do: 2, teen: 3, char: 4, chaar: 4, paanch: 5, panch: 5, chhe: 6, che: 6, saat: 7,
  aath: 8, nau: 9, das: 10, gyarah: 11, barah: 12, pandrah: 15, bees: 20, tees: 30,
};

export const WEEKDAY_NAMES: Readonly<Record<string, number>> = {
  sunday: 0, monday: 1, tuesday: 2, wednesday: 3, thursday: 4, friday: 5, saturday: 6,
  ravivar: 0, raviwar: 0, itvaar: 0, itwar: 0, itwaar: 0,
  somvar: 1, somwar: 1,
  mangalvar: 2, mangalwar: 2,
  budhvar: 3, budhwar: 3,
  guruvar: 4, guruwar: 4, brihaspativar: 4, veervar: 4,
  shukravar: 5, shukrawar: 5,
  shanivar: 6, shaniwar: 6,
};

export const SHORT_WEEKDAY_NAMES: Readonly<Record<string, number>> = {
  sun: 0, mon: 1, tue: 2, tues: 2, wed: 3, thu: 4, thur: 4, thurs: 4, fri: 5, sat: 6,
};

/** 0 = January. */
export const MONTH_NAMES: Readonly<Record<string, number>> = {
  jan: 0, january: 0, feb: 1, february: 1, mar: 2, march: 2, apr: 3, april: 3, may: 4,
  jun: 5, june: 5, jul: 6, july: 6, aug: 7, august: 7, sep: 8, sept: 8, september: 8,
  oct: 9, october: 9, nov: 10, november: 10, dec: 11, december: 11,
};

export const PARTS_OF_DAY: Readonly<Record<string, PartOfDay>> = {
  morning: "morning", subah: "morning", subha: "morning", savere: "morning",
  afternoon: "afternoon", dopahar: "afternoon", dopehar: "afternoon", dophar: "afternoon",
  evening: "evening", shaam: "evening", sham: "evening",
  night: "night", raat: "night",
};

/** Minutes of the day used when only a part of the day was named. */
export const PART_OF_DAY_TIMES: Readonly<Record<PartOfDay, number>> = {
  morning: 9 * 60, afternoon: 14 * 60, evening: 18 * 60, night: 21 * 60,
};

export const TIMES_A_DAY: Readonly<Record<string, number>> = {
  once: 1, twice: 2, thrice: 3, two: 2, three: 3, "1": 1, "2": 2, "3": 3, ek: 1, do: 2, teen: 3,
};

/** Filled-in minutes of the day for two and three times a day. */
export const FILLED_IN_TIMES: Readonly<Record<number, readonly number[]>> = {
  2: [9 * 60, 21 * 60],
  3: [9 * 60, 14 * 60, 21 * 60],
};

/** Minutes of the day for before / with / after each meal. */
export const MEAL_TIMES: Readonly<Record<string, Readonly<Record<string, number>>>> = {
  breakfast: { before: 8 * 60, with: 8 * 60 + 30, after: 9 * 60 },
  lunch: { before: 12 * 60 + 30, with: 13 * 60, after: 13 * 60 + 30 },
  dinner: { before: 19 * 60 + 30, with: 20 * 60, after: 21 * 60 },
};

const AMOUNT_WORDS: Readonly<Record<string, number>> = {
  a: 1, an: 1, "half a": 0.5, "half an": 0.5, aadhe: 0.5, adhe: 0.5, aadha: 0.5,
  dedh: 1.5, derh: 1.5, dhai: 2.5, dhaai: 2.5, adhai: 2.5,
};

/** The value of a number or amount as typed (digits, a number word or an amount word). */
export function amountValue(text: string): number {
  const word = text.replace(/ +/g, " ");
  if (/^\d+$/.test(word)) return Number(word);
  return AMOUNT_WORDS[word] ?? NUMBER_WORDS[word] ?? NaN;
}

/** The weekday of a token, also with a trailing s ("mondays", "weds"). */
export function weekdayValue(token: string): number | undefined {
  const direct = WEEKDAY_NAMES[token] ?? SHORT_WEEKDAY_NAMES[token];
  if (direct !== undefined || !token.endsWith("s")) return direct;
  const bare = token.slice(0, -1);
  return WEEKDAY_NAMES[bare] ?? SHORT_WEEKDAY_NAMES[bare];
}

/** A unit that begins with h or g counts in hours. */
export function unitMinutes(unit: string, amount: number): number {
  return unit.startsWith("h") || unit.startsWith("g") ? Math.round(amount * 60) : Math.round(amount);
}

/** Alternation of the words, longest first so a prefix never shadows a longer word. */
export function alternation(words: Iterable<string>): string {
  return [...new Set(words)]
    .sort((a, b) => b.length - a.length || (a < b ? -1 : 1))
    .map((w) => w.replace(/[.*+?^${}()|[\]\\]/g, "\\$&").replace(/ /g, " +"))
    .join("|");
}

/** Before a phrase: no letter or digit. */
export const B = "(?<![a-z0-9])";
/** After a phrase: no letter or digit. */
export const E = "(?![a-z0-9])";

export const NUM_WORD = alternation(Object.keys(NUMBER_WORDS));
export const POD = alternation(Object.keys(PARTS_OF_DAY));
export const WEEKDAY_FULL = alternation(Object.keys(WEEKDAY_NAMES));
export const WEEKDAY_SHORT = alternation(Object.keys(SHORT_WEEKDAY_NAMES));
export const WEEKDAY_ANY = alternation([...Object.keys(WEEKDAY_NAMES), ...Object.keys(SHORT_WEEKDAY_NAMES)]);
export const MONTH = alternation(Object.keys(MONTH_NAMES));
export const EN_UNIT = alternation(["minute", "minutes", "min", "mins", "m", "hour", "hours", "hr", "hrs", "h"]);

/**
 * A number or amount in front of a unit: digits may touch the unit ("10min"),
 * words need a space. Captures digits in `${name}d` and words in `${name}w`.
 */
export function amountBefore(name: string, words: string): string {
  return `(?:(?<${name}d>\\d{1,2}) *|(?<${name}w>${words}) +)`;
}

/** The value of whichever capture `amountBefore` filled. */
export function capturedAmount(groups: Record<string, string | undefined>, name: string): number | undefined {
  const text = groups[`${name}d`] ?? groups[`${name}w`];
  return text === undefined ? undefined : amountValue(text);
}
