// Reads a typed sentence ("stretch at 4 pm", "water every hour", "walk mon wed fri
// 7am", "kal subah 7 baje yoga") into a reminder proposal: title, first due time,
// repeat rule, further times, what was assumed and how sure the reading is.
//
// Pure: `now` comes from the caller, nothing here reads the clock, the page or the
// native side. It runs on every keystroke of the quick-input preview, so every
// pattern is compiled once and the sentence is scanned a fixed number of times.

import { cleanReminderTitle, collapseSpaces } from "./cleanReminderTitle";
import {
  MINUTES_PER_DAY,
  daysFromCivil,
  civilFromDays,
  formatMinute,
  minuteOfDate,
  monthLength,
  weekdayOfDays,
} from "./localTime";
import { TextScanner } from "./TextScanner";
import { takeTieWords } from "./tieWords";
import type { ParseOptions, ReminderFlag, RepeatRule, TypedReminder, AlsoDue } from "./types";
import {
  B,
  E,
  EN_UNIT,
  FILLED_IN_TIMES,
  MEAL_TIMES,
  MONTH,
  MONTH_NAMES,
  NUMBER_WORDS,
  NUM_WORD,
  PARTS_OF_DAY,
  PART_OF_DAY_TIMES,
  POD,
  TIMES_A_DAY,
  WEEKDAY_ANY,
  WEEKDAY_FULL,
  WEEKDAY_SHORT,
  amountBefore,
  capturedAmount,
  unitMinutes,
  weekdayValue,
  type PartOfDay,
} from "./vocabulary";

type Groups = Record<string, string | undefined>;

/** A rule as read; weekly and monthly rules may still wait for their day. */
type ReadRule =
  | { freq: "daily" }
  | { freq: "weekdays" }
  | { freq: "weekly"; weekday?: number }
  | { freq: "monthly"; day?: number }
  | { freq: "interval"; minutes: number };

interface ClockTime {
  hour: number;
  minute: number;
  meridiem?: "am" | "pm";
  pod?: PartOfDay;
  approx?: boolean;
}

interface Reading {
  repeat?: ReadRule;
  perDay?: number;
  moreDays: number[];
  leadMinutes?: number;
  dayOffset?: number;
  relativeMinutes?: number;
  time?: ClockTime;
  moreTimes: ClockTime[];
  approx?: boolean;
  pod?: PartOfDay;
  weekday?: { day: number; next: boolean };
  /** Days since 1970-01-01. */
  date?: number;
}

class Flags {
  readonly list: ReminderFlag[] = [];
  raise(flag: ReminderFlag): void {
    if (!this.list.includes(flag)) this.list.push(flag);
  }
  has(flag: ReminderFlag): boolean {
    return this.list.includes(flag);
  }
  replace(flag: ReminderFlag, by: ReminderFlag): void {
    const at = this.list.indexOf(flag);
    if (at < 0) return;
    if (this.list.includes(by)) this.list.splice(at, 1);
    else this.list[at] = by;
  }
}

const re = (body: string): RegExp => new RegExp(`${B}(?:${body})${E}`);
const groupsOf = (m: RegExpExecArray): Groups => (m.groups ?? {}) as Groups;
const podOf = (word: string | undefined): PartOfDay | undefined =>
  word === undefined ? undefined : PARTS_OF_DAY[word.replace(/ +/g, " ")];
const numberOf = (text: string | undefined): number =>
  text === undefined ? NaN : /^\d+$/.test(text) ? Number(text) : NUMBER_WORDS[text] ?? NaN;

// ---------------------------------------------------------------- repeat

const WEEKDAY_TOKEN = `(?:${WEEKDAY_ANY})s?${E}`;
const LIST_SEPARATOR = "(?: *[,&/] *(?:(?:and|aur) +)?| +(?:(?:and|aur) +)?)";
const WEEKDAY_TOKEN_GLOBAL = new RegExp(`${B}(?:${WEEKDAY_ANY})s?${E}`, "g");

const REPEAT = {
  otherDay: re("every +(?:other|alternate|second) +day|(?:on +)?alternate +days|har +(?:doosre|dusre|dusare) +din"),
  everyNDays: re(`every +${amountBefore("n", NUM_WORD)}days`),
  timesADay: re(
    "(?<tw>once|twice|thrice) +(?:a|per|each|every) +day" +
      "|(?:(?<tn>two|three) +|(?<td>[123]) *)times +(?:a|per|each|every) +day" +
      "|din +(?:mein|me|main) +(?<th>ek|do|teen|[123]) +(?:baar|bar)",
  ),
  everyUnit: re(
    `every +${amountBefore("n", `${NUM_WORD}|half +an|half +a`)}?(?<u>minutes|minute|mins|min|hours|hour|hrs|hr)`,
  ),
  harUnit: re(`har +${amountBefore("n", `${NUM_WORD}|aadhe|adhe`)}?(?<u>minutes|minute|mins|min|ghante|ghanta)`),
  hourly: re("hourly"),
  everyPod: re(`(?:every|har|roz|rozana) +(?<p>${POD})(?: +ko)?`),
  weekdays: re("every +weekday|on +weekdays|weekdays|mon(?:day)? *- *fri(?:day)?|mon(?:day)? +to +fri(?:day)?"),
  weekdayList: re(`(?:(?:every|each|on|har) +)?${WEEKDAY_TOKEN}(?:${LIST_SEPARATOR}${WEEKDAY_TOKEN})+(?: +ko)?`),
  everyWeekday: re(`(?:every|har|each) +(?<w>${WEEKDAY_ANY})s?(?: +ko)?`),
  pluralWeekday: re("(?:on +)?(?<w>sunday|monday|tuesday|wednesday|thursday|friday|saturday)s"),
  daily: re("every *day|daily|each +day|har +roz|har +din|rozana|roz"),
  weekly: re("weekly|every +week|har +hafte|har +week"),
  monthly: re("monthly|every +month|har +mahine|har +month"),
};

function readRepeat(sc: TextScanner, r: Reading): void {
  let m: RegExpExecArray | null;
  if (sc.take(REPEAT.otherDay)) {
    r.repeat = { freq: "interval", minutes: 2 * MINUTES_PER_DAY };
    return;
  }
  let days = 0;
  if (
    sc.take(REPEAT.everyNDays, (x) => {
      days = capturedAmount(groupsOf(x), "n") ?? NaN;
      return days >= 2 && days <= 7;
    })
  ) {
    r.repeat = { freq: "interval", minutes: days * MINUTES_PER_DAY };
    return;
  }
  if ((m = sc.take(REPEAT.timesADay))) {
    const g = groupsOf(m);
    const word = g.tw ?? g.tn ?? g.td ?? g.th ?? "";
    r.repeat = { freq: "daily" };
    r.perDay = TIMES_A_DAY[word] ?? 1;
    return;
  }
  if ((m = sc.take(REPEAT.everyUnit) ?? sc.take(REPEAT.harUnit))) {
    const g = groupsOf(m);
    const amount = capturedAmount(g, "n") ?? 1;
    r.repeat = { freq: "interval", minutes: unitMinutes(g.u ?? "", amount) };
    return;
  }
  if (sc.take(REPEAT.hourly)) {
    r.repeat = { freq: "interval", minutes: 60 };
    return;
  }
  if ((m = sc.take(REPEAT.everyPod))) {
    r.repeat = { freq: "daily" };
    r.pod = podOf(groupsOf(m).p);
    return;
  }
  if (sc.take(REPEAT.weekdays)) {
    r.repeat = { freq: "weekdays" };
    return;
  }
  if ((m = sc.take(REPEAT.weekdayList))) {
    const days: number[] = [];
    for (const token of m[0].matchAll(WEEKDAY_TOKEN_GLOBAL)) {
      const day = weekdayValue(token[0]);
      if (day !== undefined && !days.includes(day)) days.push(day);
    }
    r.repeat = { freq: "weekly", weekday: days[0] };
    r.moreDays = days.slice(1);
    return;
  }
  if ((m = sc.take(REPEAT.everyWeekday) ?? sc.take(REPEAT.pluralWeekday))) {
    r.repeat = { freq: "weekly", weekday: weekdayValue(groupsOf(m).w ?? "") };
    return;
  }
  if (sc.take(REPEAT.daily)) {
    r.repeat = { freq: "daily" };
    return;
  }
  if (sc.take(REPEAT.weekly)) {
    r.repeat = { freq: "weekly" };
    return;
  }
  if (sc.take(REPEAT.monthly)) r.repeat = { freq: "monthly" };
}

// ---------------------------------------------------------------- lead time

const LEAD_AMOUNT = amountBefore("a", `${NUM_WORD}|half +an|half +a|an|a|aadha|aadhe|adhe|dedh|derh`);
const LEAD = [
  new RegExp(`${B}${LEAD_AMOUNT}(?<u>${EN_UNIT})(?= +before +(?:breakfast|lunch|dinner)${E})`),
  re(`${LEAD_AMOUNT}(?<u>${EN_UNIT}) +(?:before|earlier|early|in +advance|ahead)`),
  // "meeting se 10 minute pehle": the se is the Hinglish "before the".
  re(`(?:se +)?${LEAD_AMOUNT}(?<u>minutes|minute|minat|mins|min|ghante|ghanta) +(?:pehle|pahle|phle|pehele)`),
];

function readLead(sc: TextScanner, r: Reading): void {
  for (const pattern of LEAD) {
    const m = sc.take(pattern);
    if (m) {
      const g = groupsOf(m);
      r.leadMinutes = unitMinutes(g.u ?? "", capturedAmount(g, "a") ?? NaN);
      return;
    }
  }
}

// ---------------------------------------------------------------- offset

const OFFSET = {
  days: re(
    `(?:in|after) +${amountBefore("n", `${NUM_WORD}|an|a`)}(?<u>days|day|weeks|week)` +
      `|${amountBefore("k", NUM_WORD)}(?<v>din|hafte) +(?:mein|me|main|baad|ke +baad)`,
  ),
  minutes: re(`(?:in|after) +${amountBefore("n", `${NUM_WORD}|half +an|half +a|an|a`)}(?<u>${EN_UNIT})`),
  hinglishMinutes: re(
    `${amountBefore("n", `${NUM_WORD}|aadhe|adhe|aadha|dedh|derh|dhai|dhaai|adhai`)}` +
      "(?<u>minutes|minute|minat|mins|min|ghante|ghanta|ghanton) +(?:mein|me|main|baad|ke +baad)",
  ),
};

function readOffset(sc: TextScanner, r: Reading): void {
  let m = sc.take(OFFSET.days);
  if (m) {
    const g = groupsOf(m);
    const amount = capturedAmount(g, "n") ?? capturedAmount(g, "k") ?? NaN;
    const unit = g.u ?? g.v ?? "";
    r.dayOffset = Math.round(unit.startsWith("week") || unit === "hafte" ? amount * 7 : amount);
    return;
  }
  m = sc.take(OFFSET.minutes) ?? sc.take(OFFSET.hinglishMinutes);
  if (m) {
    const g = groupsOf(m);
    r.relativeMinutes = unitMinutes(g.u ?? "", capturedAmount(g, "n") ?? NaN);
  }
}

// ---------------------------------------------------------------- clock time

const PREFIX = `(?:(?<pp>${POD})(?: +ko)? +)?`;
const NUMBER = `\\d{1,2}|${NUM_WORD}`;
const MINUTES = "(?:[:.](?<m>\\d{2}))?";

interface ClockForm {
  pattern: RegExp;
  read(g: Groups): ClockTime | undefined;
}

const inRange = (n: number, lo: number, hi: number): boolean => Number.isInteger(n) && n >= lo && n <= hi;
const minuteOf = (g: Groups): number => (g.m === undefined ? 0 : Number(g.m));

const CLOCK_FORMS: ClockForm[] = [
  {
    pattern: re(
      `${PREFIX}(?<k>saade|sade|sava|sawa|paune|pone) +(?<n>${NUMBER})(?: +(?:baje|bje))?(?: +(?<ps>${POD})(?: +ko)?)?`,
    ),
    read(g) {
      const n = numberOf(g.n);
      if (!inRange(n, 1, 12)) return undefined;
      const pod = podOf(g.pp) ?? podOf(g.ps);
      const k = g.k ?? "";
      if (k.startsWith("sa") && k !== "sava" && k !== "sawa") return { hour: n, minute: 30, pod };
      if (k === "sava" || k === "sawa") return { hour: n, minute: 15, pod };
      return { hour: n === 1 ? 12 : n - 1, minute: 45, pod };
    },
  },
  {
    pattern: re(`${PREFIX}(?<k>dedh|derh|dhai|dhaai|adhai) +(?:baje|bje)`),
    read: (g) => ({ hour: g.k === "dedh" || g.k === "derh" ? 1 : 2, minute: 30, pod: podOf(g.pp) }),
  },
  {
    pattern: new RegExp(
      `${B}${PREFIX}(?:(?:at|by|around) +|@ *)?(?<h>\\d{1,2})${MINUTES} *(?<mer>a\\.m\\.|a\\.m|am|p\\.m\\.|p\\.m|pm)${E}`,
    ),
    read(g) {
      const hour = Number(g.h);
      const minute = minuteOf(g);
      if (!inRange(hour, 1, 12) || !inRange(minute, 0, 59)) return undefined;
      return { hour, minute, meridiem: g.mer?.startsWith("a") ? "am" : "pm", pod: podOf(g.pp) };
    },
  },
  {
    pattern: re(
      `${PREFIX}(?:(?<hd>\\d{1,2})${MINUTES} *|(?<hw>${NUM_WORD}) +)(?:baje|bje|o'clock|oclock)(?: +(?<ps>${POD})(?: +ko)?)?`,
    ),
    read(g) {
      const hour = numberOf(g.hd ?? g.hw);
      const minute = minuteOf(g);
      if (!inRange(hour, 0, 23) || !inRange(minute, 0, 59)) return undefined;
      return { hour, minute, pod: podOf(g.pp) ?? podOf(g.ps) };
    },
  },
  {
    pattern: new RegExp(
      `${B}${PREFIX}(?:(?:at|by|around) +|@ *)(?:(?<hd>\\d{1,2})${MINUTES}|(?<hw>${NUM_WORD}))(?![a-z0-9/])` +
        `(?: +(?:in +the +)?(?<ps>${POD})${E})?`,
    ),
    read(g) {
      const hour = numberOf(g.hd ?? g.hw);
      const minute = minuteOf(g);
      if (!inRange(hour, 0, 23) || !inRange(minute, 0, 59)) return undefined;
      return { hour, minute, pod: podOf(g.pp) ?? podOf(g.ps) };
    },
  },
  {
    pattern: re(`${PREFIX}(?<h>\\d{1,2}):(?<m>\\d{2})`),
    read(g) {
      const hour = Number(g.h);
      const minute = minuteOf(g);
      if (!inRange(hour, 0, 23) || !inRange(minute, 0, 59)) return undefined;
      return { hour, minute, pod: podOf(g.pp) };
    },
  },
  {
    pattern: new RegExp(`${B}(?<p>${POD})(?: +ko)? +(?<h>\\d{1,2})${MINUTES}(?![a-z0-9/])`),
    read(g) {
      const hour = Number(g.h);
      const minute = minuteOf(g);
      if (!inRange(hour, 1, 12) || !inRange(minute, 0, 59)) return undefined;
      return { hour, minute, pod: podOf(g.p) };
    },
  },
  {
    pattern: re(`(?<h>\\d{1,2})${MINUTES} +in +the +(?<p>${POD})`),
    read(g) {
      const hour = Number(g.h);
      const minute = minuteOf(g);
      if (!inRange(hour, 1, 12) || !inRange(minute, 0, 59)) return undefined;
      return { hour, minute, pod: podOf(g.p) };
    },
  },
  {
    pattern: re("(?<w>noon|midday|midnight)"),
    read: (g) => ({ hour: g.w === "midnight" ? 0 : 12, minute: 0 }),
  },
  {
    pattern: re("(?<r>before|with|after) +(?<meal>breakfast|lunch|dinner)"),
    read(g) {
      const at = MEAL_TIMES[g.meal ?? ""]?.[g.r ?? ""] ?? 9 * 60;
      return { hour: Math.floor(at / 60), minute: at % 60, pod: at < 12 * 60 ? "morning" : undefined, approx: true };
    },
  },
];

function readClockTime(sc: TextScanner): ClockTime | undefined {
  for (const form of CLOCK_FORMS) {
    let time: ClockTime | undefined;
    if (sc.take(form.pattern, (m) => (time = form.read(groupsOf(m))) !== undefined)) return time;
  }
  return undefined;
}

const MORE_TIMES_HINT = new RegExp(`,|${B}(?:and|aur)${E}|${B}&${E}`);

// ---------------------------------------------------------------- day words

const DAY_WORDS = {
  dayAfter: re("(?:(?:the +)?day +after +tomorrow|parsoon|parson|parso)(?: +ko)?"),
  tomorrow: re("(?:tom+or+ow|tmrrw|tmrw|tmr|kal)(?: +ko)?"),
  tonight: re("tonight"),
  today: re("today|aaj"),
  nextWeek: re("next +week|agle +hafte"),
  weekday: re(`(?:(?<pre>on|next|this|coming|agle|is) +)?(?<w>${WEEKDAY_FULL})s?(?: +ko)?`),
  shortWeekday: re(`(?<pre>on|next|this|coming) +(?<w>${WEEKDAY_SHORT})s?`),
};

function readDayWords(sc: TextScanner, r: Reading): void {
  let m: RegExpExecArray | null;
  if (sc.take(DAY_WORDS.dayAfter)) r.dayOffset = 2;
  else if (sc.take(DAY_WORDS.tomorrow)) r.dayOffset = 1;
  else if (sc.take(DAY_WORDS.tonight)) {
    r.dayOffset = 0;
    r.pod ??= "night";
  } else if (sc.take(DAY_WORDS.today)) r.dayOffset = 0;
  else if (sc.take(DAY_WORDS.nextWeek)) r.weekday = { day: 1, next: true };
  else if ((m = sc.take(DAY_WORDS.weekday) ?? sc.take(DAY_WORDS.shortWeekday))) {
    const g = groupsOf(m);
    const day = weekdayValue(g.w ?? "");
    if (day !== undefined) {
      r.weekday = { day, next: g.pre === "next" || g.pre === "coming" || g.pre === "agle" };
    }
  }
}

// ---------------------------------------------------------------- date

const ORDINAL = "(?: ?(?:st|nd|rd|th))";
const DATE_FORMS = {
  dayMonth: re(`(?:on +)?(?:the +)?(?<d>\\d{1,2})${ORDINAL}? +(?:of +)?(?<mo>${MONTH})`),
  monthDay: re(`(?:on +)?(?<mo>${MONTH}) +(?<d>\\d{1,2})${ORDINAL}?`),
  numeric: re("(?:on +)?(?<d>\\d{1,2})/(?<mo>\\d{1,2})(?:/(?<y>\\d{4}|\\d{2}))?"),
  dayOfMonth: re(`(?:on +(?:the +)?|the +)(?<d>\\d{1,2})${ORDINAL}`),
  tareekh: re("(?<d>\\d{1,2}) +(?:tareekh|tarikh|tarik)(?: +ko)?"),
};

const dateExists = (year: number, month: number, day: number): boolean =>
  month >= 1 && month <= 12 && day >= 1 && day <= monthLength(year, month);

/** This year's date, or the next year's when this year's lies before today. */
function monthAndDay(month: number, day: number, today: number): number | undefined {
  const { year } = civilFromDays(today);
  if (!dateExists(year, month, day)) return undefined;
  const days = daysFromCivil(year, month, day);
  if (days >= today) return days;
  return dateExists(year + 1, month, day) ? daysFromCivil(year + 1, month, day) : undefined;
}

/** This month's day when it is still ahead, else the next month that has that day. */
function dayOfMonth(day: number, today: number): number | undefined {
  const { year, month } = civilFromDays(today);
  for (let i = 0; i < 3; i++) {
    const y = year + Math.floor((month - 1 + i) / 12);
    const mo = ((month - 1 + i) % 12) + 1;
    if (!dateExists(y, mo, day)) continue;
    const days = daysFromCivil(y, mo, day);
    if (i > 0 || days >= today) return days;
  }
  return undefined;
}

function readDate(sc: TextScanner, r: Reading, today: number): void {
  let date: number | undefined;
  const named = (g: Groups): boolean => {
    const month = MONTH_NAMES[g.mo ?? ""];
    date = month === undefined ? undefined : monthAndDay(month + 1, Number(g.d), today);
    return date !== undefined;
  };
  const numeric = (g: Groups): boolean => {
    const day = Number(g.d);
    const month = Number(g.mo);
    if (g.y === undefined) {
      date = monthAndDay(month, day, today);
    } else {
      const year = g.y.length === 2 ? 2000 + Number(g.y) : Number(g.y);
      date = dateExists(year, month, day) ? daysFromCivil(year, month, day) : undefined;
    }
    return date !== undefined;
  };
  const ofMonth = (g: Groups): boolean => (date = dayOfMonth(Number(g.d), today)) !== undefined;
  if (
    sc.take(DATE_FORMS.dayMonth, (m) => named(groupsOf(m))) ||
    sc.take(DATE_FORMS.monthDay, (m) => named(groupsOf(m))) ||
    sc.take(DATE_FORMS.numeric, (m) => numeric(groupsOf(m))) ||
    sc.take(DATE_FORMS.dayOfMonth, (m) => ofMonth(groupsOf(m))) ||
    sc.take(DATE_FORMS.tareekh, (m) => ofMonth(groupsOf(m)))
  ) {
    r.date = date;
  }
}

// ---------------------------------------------------------------- part of day

const PART_OF_DAY = {
  marked: re(`in +the +(?<p>${POD})|this +(?<q>${POD})|(?<s>${POD}) +(?:ko|mein|me|main)`),
  bare: re(`(?<p>${POD})`),
};

function readPartOfDay(sc: TextScanner, r: Reading, signal: boolean): void {
  const m = sc.take(PART_OF_DAY.marked) ?? (signal ? sc.take(PART_OF_DAY.bare) : null);
  if (m) {
    const g = groupsOf(m);
    r.pod = podOf(g.p ?? g.q ?? g.s);
  }
}

// ---------------------------------------------------------------- after a call

const CALL = "(?:call|meeting|standup|stand-up|zoom(?: +call)?|teams +call|interview)";
const WHOSE = "(?:(?:the|my|this|our)(?: +next)? +)?";
const ENDS = "(?:ends|is +over|gets +over|finishes|is +done)";
const HINGLISH_WHOSE = "(?:(?:is|iss|meri|mere|agli|agle) +)?";
const AFTER_CALL = [
  re(`(?:(?:right|just) +)?after +${WHOSE}${CALL}(?: +${ENDS})?`),
  re(`(?:once|when) +${WHOSE}${CALL} +${ENDS}`),
  re(`${HINGLISH_WHOSE}${CALL} +(?:ke|k) +(?:baad|bad)`),
  re(
    `${HINGLISH_WHOSE}${CALL} +(?:khatam|khtm|khatm|over|end) +(?:hone|hote|ho +jaye|ho +jane)` +
      "(?: +(?:ke|par|pe|hi))?(?: +(?:baad|bad))?",
  ),
];
const NOT_A_TITLE = /^(?:remind me|(?:mujhe )?yaad dila[a-z]*)$/i;
const FIVE_MINUTES_MS = 5 * 60_000;

function readAfterCall(collapsed: string, now: Date): TypedReminder | undefined {
  for (const pattern of AFTER_CALL) {
    const sc = new TextScanner(collapsed);
    if (!sc.take(pattern)) continue;
    const title = cleanReminderTitle(sc.remainder(collapsed));
    if (title === "" || NOT_A_TITLE.test(title)) return undefined;
    const dueMs = Math.ceil((now.getTime() + 3_600_000) / FIVE_MINUTES_MS) * FIVE_MINUTES_MS;
    return {
      kind: "reminder",
      title,
      due: formatMinute(minuteOfDate(new Date(dueMs))),
      repeat: null,
      confidence: 0.9,
      flags: [],
      moment: "afterCall",
    };
  }
  return undefined;
}

// ---------------------------------------------------------------- due times

const DEFAULT_TIME = /^([01]\d|2[0-3]):([0-5]\d)$/;

function defaultMinuteOfDay(options: ParseOptions | undefined): number {
  const m = DEFAULT_TIME.exec(typeof options?.defaultTime === "string" ? options.defaultTime : "");
  return m ? Number(m[1]) * 60 + Number(m[2]) : 9 * 60;
}

interface Hour {
  hour: number;
  open: boolean;
  assumedPm?: boolean;
}

function resolveHour(hour: number, meridiem: ClockTime["meridiem"], pod: PartOfDay | undefined): Hour {
  if (meridiem === "am") return { hour: hour === 12 ? 0 : hour, open: false };
  if (meridiem === "pm") return { hour: hour === 12 ? 12 : hour + 12, open: false };
  if (hour === 0 || hour >= 13) return { hour, open: false };
  switch (pod) {
    case "morning":
      return { hour, open: false };
    case "afternoon":
      return { hour: hour <= 7 ? hour + 12 : hour, open: false };
    case "evening":
      return { hour: hour === 12 ? 12 : hour + 12, open: false };
    case "night":
      return { hour: hour === 12 ? 0 : hour >= 6 ? hour + 12 : hour, open: false };
    default:
      if (hour === 12) return { hour, open: false };
      if (hour <= 6) return { hour: hour + 12, open: false, assumedPm: true };
      return { hour, open: true };
  }
}

interface Context {
  nowMin: number;
  today: number;
  defaultMinute: number;
}

function resolveDue(r: Reading, time: ClockTime | undefined, rule: ReadRule | undefined, ctx: Context, flags: Flags): number {
  const { nowMin, today } = ctx;
  let hour: number;
  let minute: number;
  let open = false;
  if (time) {
    const resolved = resolveHour(time.hour, time.meridiem, time.pod ?? r.pod);
    hour = resolved.hour;
    minute = time.minute;
    if (resolved.assumedPm) flags.raise("assumed_pm");
    if (resolved.open) {
      if (rule && rule.freq !== "interval") flags.raise("assumed_am");
      else open = true;
    }
  } else {
    const at = r.pod ? PART_OF_DAY_TIMES[r.pod] : ctx.defaultMinute;
    hour = Math.floor(at / 60);
    minute = at % 60;
    flags.raise("used_default_time");
  }
  const explicitDay = r.date !== undefined || r.dayOffset !== undefined || r.weekday !== undefined;

  const at = (day: number, raise = true): number => {
    const morning = day * MINUTES_PER_DAY + hour * 60 + minute;
    if (!open) return morning;
    if (day > today || morning > nowMin) {
      if (raise) flags.raise("assumed_am");
      return morning;
    }
    const evening = morning + 12 * 60;
    if (evening > nowMin) {
      if (raise) flags.raise("assumed_pm");
      return evening;
    }
    if (raise) flags.raise("assumed_am");
    return explicitDay ? morning : morning + MINUTES_PER_DAY;
  };

  const pastCheck = (candidate: number, isToday: boolean): number => {
    if (candidate > nowMin) return candidate;
    if (isToday && flags.has("used_default_time")) {
      flags.replace("used_default_time", "needs_time");
      // Counted on the minute line, so at 23:xx this is 00:00 of the next day.
      return (Math.floor(nowMin / 60) + 1) * 60;
    }
    flags.raise("in_past");
    return candidate;
  };

  if (r.date !== undefined) return pastCheck(at(r.date), r.date === today);
  if (r.dayOffset !== undefined) return pastCheck(at(today + r.dayOffset), r.dayOffset === 0);

  const weekday =
    r.weekday ??
    (rule?.freq === "weekly" && rule.weekday !== undefined ? { day: rule.weekday, next: false } : undefined);
  if (weekday) {
    const todayCounts = !weekday.next && at(today, false) > nowMin;
    let ahead = (((weekday.day - weekdayOfDays(today)) % 7) + 7) % 7;
    if (ahead === 0 && !todayCounts) ahead = 7;
    return at(today + ahead);
  }
  if (rule?.freq === "weekdays") {
    for (let i = 0; i <= 7; i++) {
      const wd = weekdayOfDays(today + i);
      if (wd >= 1 && wd <= 5 && at(today + i, false) > nowMin) return at(today + i);
    }
  }
  const candidate = at(today);
  return candidate > nowMin ? candidate : candidate + MINUTES_PER_DAY;
}

function finalRule(rule: ReadRule | undefined, firstDue: number): RepeatRule | null {
  if (!rule) return null;
  const days = Math.floor(firstDue / MINUTES_PER_DAY);
  if (rule.freq === "weekly") return { freq: "weekly", weekday: rule.weekday ?? weekdayOfDays(days) };
  if (rule.freq === "monthly") return { freq: "monthly", day: rule.day ?? civilFromDays(days).day };
  return { ...rule };
}

/** "3 PM", "7:30 AM": the event time kept in a lead-time title. */
function shortClock(minutes: number): string {
  const ofDay = ((minutes % MINUTES_PER_DAY) + MINUTES_PER_DAY) % MINUTES_PER_DAY;
  const hour = Math.floor(ofDay / 60);
  const minute = ofDay % 60;
  const h12 = hour % 12 === 0 ? 12 : hour % 12;
  return `${h12}${minute === 0 ? "" : `:${minute < 10 ? "0" : ""}${minute}`} ${hour < 12 ? "AM" : "PM"}`;
}

function confidenceOf(flags: Flags): number {
  if (flags.has("needs_time") || flags.has("in_past")) return 0.4;
  let c = 0.95;
  if (flags.has("assumed_am") || flags.has("assumed_pm")) c -= 0.1;
  if (flags.has("used_default_time")) c -= 0.15;
  if (flags.has("no_title")) c -= 0.1;
  return Math.round(c * 100) / 100;
}

const REMIND_ME_START = /^(?:please +)?remind me(?![a-z0-9])/i;

// ---------------------------------------------------------------- the parser

export function parseTypedReminder(text: string, now: Date, options?: ParseOptions): TypedReminder {
  const typed = typeof text === "string" ? text : "";
  const collapsed = collapseSpaces(typed);
  if (collapsed === "") return { kind: "note", text: typed, confidence: 0 };

  const nowMin = minuteOfDate(now);
  const ctx: Context = {
    nowMin,
    today: Math.floor(nowMin / MINUTES_PER_DAY),
    defaultMinute: defaultMinuteOfDay(options),
  };
  const sc = new TextScanner(collapsed);
  const r: Reading = { moreDays: [], moreTimes: [] };

  readRepeat(sc, r);
  readLead(sc, r);
  readOffset(sc, r);
  r.time = readClockTime(sc);
  if (r.time?.approx) r.approx = true;
  if (r.time && MORE_TIMES_HINT.test(collapsed.toLowerCase())) {
    for (let i = 0; i < 3; i++) {
      const more = readClockTime(sc);
      if (!more) break;
      r.moreTimes.push(more);
    }
  }
  readDayWords(sc, r);
  readDate(sc, r, ctx.today);

  const signal =
    r.repeat !== undefined ||
    r.time !== undefined ||
    r.dayOffset !== undefined ||
    r.weekday !== undefined ||
    r.date !== undefined ||
    r.relativeMinutes !== undefined;
  if (r.pod === undefined && r.time === undefined) readPartOfDay(sc, r, signal);
  if (!signal && r.pod === undefined) {
    return readAfterCall(collapsed, now) ?? { kind: "note", text: typed, confidence: 0.9 };
  }

  const flags = new Flags();
  const rule = r.repeat;
  if ((r.perDay === 2 || r.perDay === 3) && r.time === undefined) {
    const [first, ...others] = FILLED_IN_TIMES[r.perDay].map(
      (m): ClockTime => ({ hour: Math.floor(m / 60), minute: m % 60, pod: m < 12 * 60 ? "morning" : undefined }),
    );
    r.time = first;
    r.moreTimes = others;
    r.approx = true;
  }
  if (r.approx) flags.raise("used_default_time");

  const shortInterval = rule?.freq === "interval" && rule.minutes < MINUTES_PER_DAY;
  let firstDue: number;
  if (r.relativeMinutes !== undefined) {
    firstDue = minuteOfDate(new Date(now.getTime() + r.relativeMinutes * 60_000));
  } else if (shortInterval && r.time === undefined) {
    firstDue = minuteOfDate(new Date(now.getTime() + rule.minutes * 60_000));
  } else {
    firstDue = resolveDue(r, r.time, rule, ctx, flags);
  }

  const lead =
    r.leadMinutes !== undefined && r.relativeMinutes === undefined && !(shortInterval && r.time === undefined)
      ? r.leadMinutes
      : undefined;
  const moveEarlier = (event: number): number => {
    if (lead === undefined || !Number.isFinite(lead)) return event;
    const moved = event - lead;
    return moved <= nowMin && event > nowMin ? nowMin + 1 : moved;
  };

  const repeat = finalRule(rule, firstDue);
  const also: AlsoDue[] = [];
  for (const more of r.moreTimes) {
    const due = resolveDue(r, more, repeat ?? undefined, ctx, new Flags());
    also.push({ due: formatMinute(moveEarlier(due)), repeat: repeat ? { ...repeat } : null });
  }
  const withoutWeekday: Reading = { ...r, weekday: undefined };
  for (const day of r.moreDays) {
    const dayRule: RepeatRule = { freq: "weekly", weekday: day };
    const due = resolveDue(withoutWeekday, r.time, dayRule, ctx, new Flags());
    also.push({ due: formatMinute(moveEarlier(due)), repeat: dayRule });
  }

  takeTieWords(sc, collapsed.toLowerCase());
  let title = cleanReminderTitle(sc.remainder(collapsed));
  if (REMIND_ME_START.test(collapsed) && /^to /i.test(title)) {
    title = title.slice(3);
    title = title.charAt(0).toUpperCase() + title.slice(1);
  }
  if (title === "") {
    title = "Reminder";
    flags.raise("no_title");
  }
  if (lead !== undefined) {
    if (/^the /i.test(title)) {
      const dropped = cleanReminderTitle(title.slice(4));
      if (dropped !== "") title = dropped;
    }
    if (also.length === 0) title += ` (${shortClock(firstDue)})`;
  }

  const answer: TypedReminder = {
    kind: "reminder",
    title,
    due: formatMinute(moveEarlier(firstDue)),
    repeat,
    confidence: confidenceOf(flags),
    flags: flags.list,
  };
  if (also.length > 0) answer.also = also;
  return answer;
}
