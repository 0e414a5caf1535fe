import { afterAll, beforeAll, describe, expect, it } from "vitest";

// Every date below is wall-clock time in this zone; the machine's own zone must not matter.
process.env.TZ = "Asia/Kolkata";

import { parseTypedReminder } from "./parseTypedReminder";
import { fromLocalMinute } from "./localTime";
import type { RepeatRule, TypedReminder } from "./types";

/** A local time with stray seconds, as a real clock would give it. */
const clock = (local: string): Date => new Date(fromLocalMinute(local).getTime() + 20_000);

// 2025-01-06 is a Monday.
const MON_0800 = clock("2025-01-06T08:00");
const MON_1000 = clock("2025-01-06T10:00");

interface Expect {
  title?: string;
  due: string;
  repeat?: RepeatRule | null;
  flags?: string[];
  confidence?: number;
  also?: Array<{ due: string; repeat: RepeatRule | null }>;
}

type Row = [text: string, now: Date, expected: Expect];

function check([text, now, want]: Row): void {
  const got = parseTypedReminder(text, now);
  expect(got.kind, `${text}: ${JSON.stringify(got)}`).toBe("reminder");
  if (got.kind !== "reminder") return;
  expect({ ...got }, text).toMatchObject({
    due: want.due,
    repeat: want.repeat ?? null,
    flags: want.flags ?? [],
    ...(want.title === undefined ? {} : { title: want.title }),
    ...(want.confidence === undefined ? {} : { confidence: want.confidence }),
  });
  expect(got.also, text).toEqual(want.also);
}

const daily: RepeatRule = { freq: "daily" };
const weekly = (weekday: number): RepeatRule => ({ freq: "weekly", weekday });
const interval = (minutes: number): RepeatRule => ({ freq: "interval", minutes });

describe("parseTypedReminder", () => {
  it("runs in the test's own time zone", () => {
    expect(new Date(Date.UTC(2025, 0, 1, 0, 0)).getHours()).toBe(5);
  });

  it("reads the documented sentences", () => {
    const rows: Row[] = [
      ["kal subah 8 baje doodh lana", clock("2025-01-06T15:00"), { title: "Doodh lana", due: "2025-01-07T08:00", confidence: 0.95 }],
      ["call mom at 8", clock("2025-01-06T07:00"), { title: "Call mom", due: "2025-01-06T08:00", flags: ["assumed_am"], confidence: 0.85 }],
      ["call mom at 8", clock("2025-01-06T09:00"), { due: "2025-01-06T20:00", flags: ["assumed_pm"], confidence: 0.85 }],
      ["call mom at 8", clock("2025-01-06T21:00"), { due: "2025-01-07T08:00", flags: ["assumed_am"], confidence: 0.85 }],
      ["call mom at 5", MON_1000, { due: "2025-01-06T17:00", flags: ["assumed_pm"] }],
      ["call mom at 5", clock("2025-01-06T18:00"), { due: "2025-01-07T17:00", flags: ["assumed_pm"] }],
      ["call mom at 17:30", MON_1000, { due: "2025-01-06T17:30", confidence: 0.95 }],
      ["call mom today", clock("2025-01-06T10:20"), { title: "Call mom", due: "2025-01-06T11:00", flags: ["needs_time"], confidence: 0.4 }],
      ["pay rent on 5/3", clock("2025-03-06T10:00"), { title: "Pay rent", due: "2026-03-05T09:00", flags: ["used_default_time"], confidence: 0.8 }],
      ["pay rent on 5/3", MON_1000, { due: "2025-03-05T09:00", flags: ["used_default_time"] }],
      ["pay rent on the 5th", clock("2025-12-10T10:00"), { due: "2026-01-05T09:00", flags: ["used_default_time"] }],
      ["gym every monday and thursday at 9", MON_0800, {
        title: "Gym", due: "2025-01-06T09:00", repeat: weekly(1), flags: ["assumed_am"], confidence: 0.85,
        also: [{ due: "2025-01-09T09:00", repeat: weekly(4) }],
      }],
      ["gym every monday and thursday at 9", MON_1000, {
        due: "2025-01-13T09:00", repeat: weekly(1), flags: ["assumed_am"],
        also: [{ due: "2025-01-09T09:00", repeat: weekly(4) }],
      }],
      ["gym every mon and weds", MON_1000, {
        due: "2025-01-13T09:00", repeat: weekly(1), flags: ["used_default_time"],
        also: [{ due: "2025-01-08T09:00", repeat: weekly(3) }],
      }],
      ["10 minutes before the meeting at 3pm", MON_1000, { title: "Meeting (3 PM)", due: "2025-01-06T14:50", confidence: 0.95 }],
      ["10 minutes before the meeting at 3pm", clock("2025-01-06T14:55"), { title: "Meeting (3 PM)", due: "2025-01-06T14:56" }],
      ["every 30 minutes drink water", clock("2025-01-06T15:00"), { title: "Drink water", due: "2025-01-06T15:30", repeat: interval(30), confidence: 0.95 }],
      ["twice a day take pills", MON_0800, {
        title: "Take pills", due: "2025-01-06T09:00", repeat: daily, flags: ["used_default_time"], confidence: 0.8,
        also: [{ due: "2025-01-06T21:00", repeat: daily }],
      }],
      ["stretch at 4 pm", MON_1000, { title: "Stretch", due: "2025-01-06T16:00", confidence: 0.95 }],
      ["water every hour", clock("2025-01-06T15:00"), { title: "Water", due: "2025-01-06T16:00", repeat: interval(60) }],
      ["walk mon wed fri 7am", MON_1000, {
        title: "Walk", due: "2025-01-13T07:00", repeat: weekly(1),
        also: [{ due: "2025-01-08T07:00", repeat: weekly(3) }, { due: "2025-01-10T07:00", repeat: weekly(5) }],
      }],
      ["kal subah 7 baje yoga", MON_1000, { title: "Yoga", due: "2025-01-07T07:00", confidence: 0.95 }],
    ];
    rows.forEach(check);
  });

  it("never builds hour 24: the next whole hour at 23:xx is midnight of the next day", () => {
    const rows: Row[] = [
      ["call mom today", clock("2025-01-06T23:40"), { due: "2025-01-07T00:00", flags: ["needs_time"], confidence: 0.4 }],
      ["aaj bill bharna", clock("2025-02-28T23:05"), { due: "2025-03-01T00:00", flags: ["needs_time"] }],
      ["file taxes today", clock("2025-12-31T23:59"), { due: "2026-01-01T00:00", flags: ["needs_time"] }],
    ];
    rows.forEach(check);
    for (let m = 0; m < 1440; m += 7) {
      const hh = String(Math.floor(m / 60)).padStart(2, "0");
      const mm = String(m % 60).padStart(2, "0");
      const got = parseTypedReminder("call mom today", clock(`2025-01-06T${hh}:${mm}`));
      expect(got.kind === "reminder" && got.due).toMatch(/^\d{4}-\d\d-\d\dT([01]\d|2[0-3]):[0-5]\d$/);
    }
  });

  it("reads every repeat form", () => {
    const rows: Row[] = [
      ["every other day stretch", MON_1000, { title: "Stretch", due: "2025-01-07T09:00", repeat: interval(2880), flags: ["used_default_time"] }],
      ["har doosre din paudhon ko paani", MON_1000, { title: "Paudhon ko paani", due: "2025-01-07T09:00", repeat: interval(2880), flags: ["used_default_time"] }],
      ["every 3 days backup at 6pm", MON_1000, { title: "Backup", due: "2025-01-06T18:00", repeat: interval(4320) }],
      ["thrice a day water", MON_1000, {
        due: "2025-01-07T09:00", repeat: daily, flags: ["used_default_time"],
        also: [{ due: "2025-01-06T14:00", repeat: daily }, { due: "2025-01-06T21:00", repeat: daily }],
      }],
      ["din mein do baar dawai", MON_1000, {
        title: "Dawai", due: "2025-01-07T09:00", repeat: daily, flags: ["used_default_time"],
        also: [{ due: "2025-01-06T21:00", repeat: daily }],
      }],
      ["once a day vitamins", MON_0800, { title: "Vitamins", due: "2025-01-06T09:00", repeat: daily, flags: ["used_default_time"] }],
      ["every 2 hours stand up", MON_1000, { title: "Stand up", due: "2025-01-06T12:00", repeat: interval(120) }],
      ["every half an hour blink", MON_1000, { title: "Blink", due: "2025-01-06T10:30", repeat: interval(30) }],
      ["every minute check", MON_1000, { due: "2025-01-06T10:01", repeat: interval(1) }],
      ["har 15 minute paani", MON_1000, { title: "Paani", due: "2025-01-06T10:15", repeat: interval(15) }],
      ["har ghante stretch", MON_1000, { due: "2025-01-06T11:00", repeat: interval(60) }],
      ["hourly stretch", MON_1000, { due: "2025-01-06T11:00", repeat: interval(60) }],
      ["every morning meditate", MON_1000, { title: "Meditate", due: "2025-01-07T09:00", repeat: daily, flags: ["used_default_time"] }],
      ["roz raat ko journal", MON_1000, { title: "Journal", due: "2025-01-06T21:00", repeat: daily, flags: ["used_default_time"] }],
      ["standup every weekday at 9:30", MON_1000, { title: "Standup", due: "2025-01-07T09:30", repeat: { freq: "weekdays" }, flags: ["assumed_am"] }],
      ["mon-fri 8am gym", clock("2025-01-10T09:00"), { title: "Gym", due: "2025-01-13T08:00", repeat: { freq: "weekdays" } }],
      ["every sunday call home at 7pm", MON_1000, { title: "Call home", due: "2025-01-12T19:00", repeat: weekly(0) }],
      ["har somvar ko team sync 11 baje", MON_1000, { title: "Team sync", due: "2025-01-06T11:00", repeat: weekly(1), flags: ["assumed_am"] }],
      ["on fridays review at 4pm", MON_1000, { title: "Review", due: "2025-01-10T16:00", repeat: weekly(5) }],
      ["daily standup at 10:15", MON_1000, { title: "Standup", due: "2025-01-06T10:15", repeat: daily, flags: ["assumed_am"] }],
      ["rozana 7 baje walk", MON_1000, { title: "Walk", due: "2025-01-07T07:00", repeat: daily, flags: ["assumed_am"] }],
      ["team report every week at 5pm", MON_1000, { title: "Team report", due: "2025-01-06T17:00", repeat: weekly(1) }],
      ["pay rent monthly on the 1st", MON_1000, { title: "Pay rent", due: "2025-02-01T09:00", repeat: { freq: "monthly", day: 1 }, flags: ["used_default_time"] }],
      ["har mahine bill bharna", MON_1000, { due: "2025-01-07T09:00", repeat: { freq: "monthly", day: 7 }, flags: ["used_default_time"] }],
      // Ranges are the native side's to check: a two-minute interval is proposed as read.
      ["every 2 minutes stretch", MON_1000, { due: "2025-01-06T10:02", repeat: interval(2) }],
    ];
    rows.forEach(check);
  });

  it("reads lead times and offsets", () => {
    const rows: Row[] = [
      ["take pills 30 min before breakfast", MON_1000, { title: "Take pills (8 AM)", due: "2025-01-07T07:30", flags: ["used_default_time"], confidence: 0.8 }],
      ["aadha ghanta pehle kal 4 baje bus", MON_1000, { title: "Bus (4 PM)", due: "2025-01-07T15:30", flags: ["assumed_pm"] }],
      ["pay bills an hour early tomorrow at 6pm", MON_1000, { title: "Pay bills (6 PM)", due: "2025-01-07T17:00" }],
      ["in 2 days renew passport", MON_1000, { title: "Renew passport", due: "2025-01-08T09:00", flags: ["used_default_time"] }],
      ["after a week follow up", MON_1000, { title: "Follow up", due: "2025-01-13T09:00", flags: ["used_default_time"] }],
      ["3 din baad result check", MON_1000, { title: "Result check", due: "2025-01-09T09:00", flags: ["used_default_time"] }],
      ["2 hafte mein dentist", MON_1000, { due: "2025-01-20T09:00", flags: ["used_default_time"] }],
      ["in 45 min tea", MON_1000, { title: "Tea", due: "2025-01-06T10:45" }],
      ["in half an hour call back", MON_1000, { title: "Call back", due: "2025-01-06T10:30" }],
      ["check oven in 2h", MON_1000, { title: "Check oven", due: "2025-01-06T12:00" }],
      ["dedh ghante mein nikalna", MON_1000, { title: "Nikalna", due: "2025-01-06T11:30" }],
      ["10 minat baad chai", MON_1000, { title: "Chai", due: "2025-01-06T10:10" }],
    ];
    rows.forEach(check);
  });

  it("reads every clock-time form and its bounds", () => {
    const rows: Row[] = [
      ["sava 8 baje nashta", MON_1000, { title: "Nashta", due: "2025-01-06T20:15", flags: ["assumed_pm"] }],
      ["paune 1 baje lunch", MON_1000, { title: "Lunch", due: "2025-01-06T12:45" }],
      ["subah saade 6 baje run", MON_1000, { title: "Run", due: "2025-01-07T06:30" }],
      ["saade 7 baje shaam ko walk", MON_1000, { title: "Walk", due: "2025-01-06T19:30" }],
      ["dedh baje meeting", MON_1000, { title: "Meeting", due: "2025-01-06T13:30", flags: ["assumed_pm"] }],
      ["lunch @ 1:15pm", MON_1000, { title: "Lunch", due: "2025-01-06T13:15" }],
      ["meds at 9.30 p.m.", MON_1000, { title: "Meds", due: "2025-01-06T21:30" }],
      ["alarm 12am", MON_1000, { due: "2025-01-07T00:00" }],
      ["pooja 6 baje shaam ko", MON_1000, { title: "Pooja", due: "2025-01-06T18:00" }],
      ["saat baje uthna", MON_1000, { title: "Uthna", due: "2025-01-06T19:00", flags: ["assumed_pm"] }],
      ["call dad at 11 in the morning", MON_1000, { title: "Call dad", due: "2025-01-06T11:00" }],
      ["report by 17", MON_1000, { title: "Report", due: "2025-01-06T17:00" }],
      ["12:30 sync", MON_1000, { title: "Sync", due: "2025-01-06T12:30" }],
      ["evening 6 walk", MON_1000, { title: "Walk", due: "2025-01-06T18:00" }],
      ["7 in the evening drinks", MON_1000, { title: "Drinks", due: "2025-01-06T19:00" }],
      ["lunch at noon", MON_1000, { title: "Lunch", due: "2025-01-06T12:00" }],
      ["midnight backup", MON_1000, { title: "Backup", due: "2025-01-07T00:00" }],
      ["raat 11 baje so jao", MON_1000, { title: "So jao", due: "2025-01-06T23:00" }],
      ["vitamins after dinner", MON_1000, { title: "Vitamins", due: "2025-01-06T21:00", flags: ["used_default_time"], confidence: 0.8 }],
      ["pills at 9am and 9pm", MON_1000, { title: "Pills", due: "2025-01-07T09:00", also: [{ due: "2025-01-06T21:00", repeat: null }] }],
      ["dawai subah 9 baje aur raat 9 baje", MON_1000, { title: "Dawai", due: "2025-01-07T09:00", also: [{ due: "2025-01-06T21:00", repeat: null }] }],
      ["call at 25 and 5pm", MON_1000, { due: "2025-01-06T17:00" }],
      ["dhai baje bank", MON_1000, { title: "Bank", due: "2025-01-06T14:30", flags: ["assumed_pm"] }],
    ];
    rows.forEach(check);
    // At most three further times are read; the rest stays in the title.
    const many = parseTypedReminder("pills at 8am, at 10am, at 12pm, at 2pm and at 4pm", MON_1000);
    expect(many.kind === "reminder" && many.also?.map((a) => a.due)).toEqual([
      "2025-01-07T10:00", "2025-01-06T12:00", "2025-01-06T14:00",
    ]);
    expect(many).toMatchObject({ due: "2025-01-07T08:00", title: expect.stringContaining("4pm") });
  });

  it("reads day words, dates and parts of the day", () => {
    const rows: Row[] = [
      ["day after tomorrow dentist at 11am", MON_1000, { title: "Dentist", due: "2025-01-08T11:00" }],
      ["parso ko bank jana", MON_1000, { title: "Bank jana", due: "2025-01-08T09:00", flags: ["used_default_time"] }],
      ["tommorow gym 6pm", MON_1000, { title: "Gym", due: "2025-01-07T18:00" }],
      ["tmrw standup 9:30am", MON_1000, { title: "Standup", due: "2025-01-07T09:30" }],
      ["tonight at 9 call", MON_1000, { title: "Call", due: "2025-01-06T21:00" }],
      ["aaj shaam ko groceries", MON_1000, { title: "Groceries", due: "2025-01-06T18:00", flags: ["used_default_time"] }],
      ["next week plan trip", MON_1000, { title: "Plan trip", due: "2025-01-13T09:00", flags: ["used_default_time"] }],
      ["on thursday pay bills at 5", MON_1000, { title: "Pay bills", due: "2025-01-09T17:00", flags: ["assumed_pm"] }],
      ["agle mangalvar ko doctor 10 baje", MON_1000, { title: "Doctor", due: "2025-01-07T10:00", flags: ["assumed_am"] }],
      ["this sat movies at 7pm", MON_1000, { title: "Movies", due: "2025-01-11T19:00" }],
      ["monday report", MON_1000, { title: "Report", due: "2025-01-13T09:00", flags: ["used_default_time"] }],
      ["monday report", clock("2025-01-06T07:00"), { due: "2025-01-06T09:00", flags: ["used_default_time"] }],
      ["dentist on 3rd march at 4pm", MON_1000, { title: "Dentist", due: "2025-03-03T16:00" }],
      ["march 3rd dentist", MON_1000, { title: "Dentist", due: "2025-03-03T09:00", flags: ["used_default_time"] }],
      ["holiday on 15/08/2025", MON_1000, { title: "Holiday", due: "2025-08-15T09:00", flags: ["used_default_time"] }],
      ["review on 1/1/24", MON_1000, { title: "Review", due: "2024-01-01T09:00", flags: ["used_default_time", "in_past"], confidence: 0.4 }],
      ["call mom today at 8am", MON_1000, { due: "2025-01-06T08:00", flags: ["in_past"], confidence: 0.4 }],
      ["bill bharna 5 tareekh ko", MON_1000, { title: "Bill bharna", due: "2025-02-05T09:00", flags: ["used_default_time"] }],
      ["rent on the 31st", clock("2025-02-05T10:00"), { title: "Rent", due: "2025-03-31T09:00", flags: ["used_default_time"] }],
      ["rent on the 6th", MON_1000, { due: "2025-01-06T11:00", flags: ["needs_time"] }],
      ["in the evening call dad", MON_1000, { title: "Call dad", due: "2025-01-06T18:00", flags: ["used_default_time"] }],
      ["kal raat dawai", MON_1000, { title: "Dawai", due: "2025-01-07T21:00", flags: ["used_default_time"] }],
    ];
    rows.forEach(check);
  });

  it("keeps only the user's words in the title, beside the due and the repeat it read", () => {
    const monthly = (day: number): RepeatRule => ({ freq: "monthly", day });
    // Typed on Monday 2025-01-06 at 10:00. The words read as the time, the day or
    // the repeat go, with the small words that tie them to the rest; the same
    // small words elsewhere in the sentence are the user's and stay.
    const rows: Array<[text: string, title: string, due: string, repeat: RepeatRule | null]> = [
      ["pay rent on the 1st of every month", "Pay rent", "2025-02-01T09:00", monthly(1)],
      ["submit timesheet on the 25th of every month at 5pm", "Submit timesheet", "2025-01-25T17:00", monthly(25)],
      ["on the 5th of every month pay the credit card bill at 10am", "Pay the credit card bill", "2025-02-05T10:00", monthly(5)],
      ["pay school fees on the 15th at 11am", "Pay school fees", "2025-01-15T11:00", null],
      ["call mom the day after tomorrow at 6pm", "Call mom", "2025-01-08T18:00", null],
      ["go to the gym on every tuesday and friday at 6am with raj", "Go to the gym with raj", "2025-01-07T06:00", weekly(2)],
      ["lunch at noon with the team tomorrow", "Lunch with the team", "2025-01-07T12:00", null],
      ["submit the report by tomorrow to my manager", "Submit the report to my manager", "2025-01-07T09:00", null],
      ["prepare slides for tomorrow's review at 9am", "Prepare slides for review", "2025-01-07T09:00", null],
      ["take your vitamins at night every day with water", "Take your vitamins with water", "2025-01-06T21:00", daily],
      ["call the plumber tomorrow at 11am", "Call the plumber", "2025-01-07T11:00", null],
      ["read chapter 5 of the book at 9pm", "Read chapter 5 of the book", "2025-01-06T21:00", null],
      ["meet the team at 5 for dinner", "Meet the team for dinner", "2025-01-06T17:00", null],
      ["call the bank on monday about the loan", "Call the bank about the loan", "2025-01-13T09:00", null],
      ["join the 3pm standup", "Join the standup", "2025-01-06T15:00", null],
      ["check in at 9 at the hotel", "Check in at the hotel", "2025-01-06T21:00", null],
      ["switch the geyser on at 6am every morning for the bath", "Switch the geyser on for the bath", "2025-01-07T06:00", daily],
      ["drop by at 6 to pick up the keys", "Drop by to pick up the keys", "2025-01-06T18:00", null],
      ["every friday at 5pm send the weekly report", "Send the weekly report", "2025-01-10T17:00", weekly(5)],
      ["har roz raat 10 baje dawai lena", "Dawai lena", "2025-01-06T22:00", daily],
      ["dawai lena har roz raat 10 baje", "Dawai lena", "2025-01-06T22:00", daily],
      ["raat 10 baje ki dawai har roz", "Dawai", "2025-01-06T22:00", daily],
      ["har roz subah 7 baje walk pe jana", "Walk pe jana", "2025-01-07T07:00", daily],
      ["har mahine ki 5 tareekh ko rent bharna", "Rent bharna", "2025-02-05T09:00", monthly(5)],
      ["har hafte shanivar ko ghar ki safai", "Ghar ki safai", "2025-01-11T09:00", weekly(6)],
      ["somvar aur guruvar ko shaam 6 baje gym", "Gym", "2025-01-06T18:00", weekly(1)],
      ["kal ki meeting 11 baje", "Meeting", "2025-01-07T11:00", null],
      ["kal se subah 6 baje yoga shuru", "Yoga shuru", "2025-01-07T06:00", null],
      ["kal wali meeting ki tayari 10 baje", "Meeting ki tayari", "2025-01-07T10:00", null],
      ["kal 11 baje plumber ko phone karna", "Plumber ko phone karna", "2025-01-07T11:00", null],
      ["mummy ko kal shaam 6 baje call karna", "Mummy ko call karna", "2025-01-07T18:00", null],
      ["bijli ka bill 15/3 ko bharna", "Bijli ka bill bharna", "2025-03-15T09:00", null],
      ["aaj raat 9 baje dost ki party", "Dost ki party", "2025-01-06T21:00", null],
      ["aaj ka kaam shaam 5 baje tak khatam karna", "Kaam khatam karna", "2025-01-06T17:00", null],
      ["parso subah 9 baje passport office jana", "Passport office jana", "2025-01-08T09:00", null],
      ["3 baje meeting se aadha ghanta pehle slides bhejna", "Meeting slides bhejna (3 PM)", "2025-01-06T14:30", null],
    ];
    const got = rows.map(([text]) => {
      const r = parseTypedReminder(text, MON_1000);
      return r.kind === "reminder" ? [text, r.title, r.due, r.repeat] : [text, r.kind];
    });
    expect(got).toEqual(rows);
  });

  it("drops a leading To after remind me and flags an empty title", () => {
    const rows: Row[] = [
      ["remind me to call mom tomorrow at 5", MON_1000, { title: "Call mom", due: "2025-01-07T17:00", flags: ["assumed_pm"] }],
      ["remind me to tomorrow to pay rent", MON_1000, { title: "Pay rent", due: "2025-01-07T09:00", flags: ["used_default_time"] }],
      ["every day at 9", MON_1000, { title: "Reminder", due: "2025-01-07T09:00", repeat: daily, flags: ["assumed_am", "no_title"], confidence: 0.75 }],
    ];
    rows.forEach(check);
  });

  it("uses the default time option and ignores an unreadable one", () => {
    const got = (defaultTime: string) => parseTypedReminder("tomorrow pay rent", MON_1000, { defaultTime });
    expect(got("07:30")).toMatchObject({ due: "2025-01-07T07:30" });
    expect(got("25:00")).toMatchObject({ due: "2025-01-07T09:00" });
    expect(got("7:30")).toMatchObject({ due: "2025-01-07T09:00" });
  });

  it("proposes an after-call reminder only when no time was given", () => {
    const now = clock("2025-01-06T15:00"); // 15:00:20, so an hour on is 16:00:20
    const afterCall = (title: string): TypedReminder => ({
      kind: "reminder", title, due: "2025-01-06T16:05", repeat: null, confidence: 0.9, flags: [], moment: "afterCall",
    });
    const rows: Array<[string, TypedReminder]> = [
      ["call mom after the meeting", afterCall("Call mom")],
      ["right after my next call send notes", afterCall("Send notes")],
      ["once the meeting ends update jira", afterCall("Update jira")],
      ["when our standup is over, book the room", afterCall("Book the room")],
      ["meeting ke baad email", afterCall("Email")],
      ["meri call khatam hone ke baad mom ko phone", afterCall("Mom ko phone")],
      ["interview over hote hi thank-you note", afterCall("Thank-you note")],
      ["after my call", { kind: "note", text: "after my call", confidence: 0.9 }],
      ["after the call remind me", { kind: "note", text: "after the call remind me", confidence: 0.9 }],
      ["call ke baad yaad dilana", { kind: "note", text: "call ke baad yaad dilana", confidence: 0.9 }],
    ];
    for (const [text, want] of rows) expect(parseTypedReminder(text, now), text).toEqual(want);
    // A due exactly on a five-minute mark stays there.
    expect(parseTypedReminder("send notes after the call", fromLocalMinute("2025-01-06T15:05"))).toMatchObject({
      due: "2025-01-06T16:05",
    });
    // With a time the sentence is an ordinary reminder and keeps its words.
    expect(parseTypedReminder("call mom after the meeting at 5pm", MON_1000)).toMatchObject({
      title: "Call mom after the meeting",
      due: "2025-01-06T17:00",
    });
  });

  it("keeps text without a time as a note, and never throws on odd text", () => {
    const notes: Array<[string, number]> = [
      ["", 0],
      ["   \n\t  ", 0],
      ["buy milk", 0.9],
      ["🎉🎉", 0.9],
      ["subah yoga", 0.9],
      ["pay rent on 31/2", 0.9],
      ["backup every 10 days", 0.9],
      ["call at 25", 0.9],
      ["meet at 99:99", 0.9],
    ];
    for (const [text, confidence] of notes) {
      expect(parseTypedReminder(text, MON_1000), JSON.stringify(text)).toEqual({ kind: "note", text, confidence });
    }

    const odd = [
      "🎉 party at 8pm 🎉",
      "İstanbul flight at 5",
      "on 30/2 at 5 pay",
      "call mom at 5 " + "x ".repeat(5000),
      "at ".repeat(3400),
      ", ".repeat(5000) + "tomorrow",
      "mon ".repeat(2500),
      "\u0000\uffff\ud800 at 5",
    ];
    for (const text of odd) {
      const got = parseTypedReminder(text, MON_1000);
      expect(got.kind === "note" || /^\d{4}-\d\d-\d\dT\d\d:\d\d$/.test(got.due), text.slice(0, 40)).toBe(true);
    }
    expect(parseTypedReminder("🎉 party at 8pm 🎉", MON_1000)).toMatchObject({ title: "🎉 party 🎉", due: "2025-01-06T20:00" });
    expect(parseTypedReminder("İstanbul flight at 5", MON_1000)).toMatchObject({ due: "2025-01-06T17:00" });
    expect(parseTypedReminder("on 30/2 at 5 pay", MON_1000)).toMatchObject({ due: "2025-01-06T17:00" });
    expect(() => parseTypedReminder("call mom at 5", new Date(Number.NaN))).not.toThrow();
    expect(parseTypedReminder(undefined as unknown as string, MON_1000)).toEqual({ kind: "note", text: "", confidence: 0 });
  });
});

describe("parseTypedReminder across a daylight-saving change", () => {
  // Clocks in this zone jump from 02:00 to 03:00 on 2025-03-09.
  beforeAll(() => {
    process.env.TZ = "America/New_York";
  });
  afterAll(() => {
    process.env.TZ = "Asia/Kolkata";
  });

  it("keeps wall-clock hours for days and real minutes for durations", () => {
    const rows: Row[] = [
      ["tomorrow at 9am standup", clock("2025-03-08T22:00"), { title: "Standup", due: "2025-03-09T09:00" }],
      ["every day at 7am walk", clock("2025-03-08T22:00"), { due: "2025-03-09T07:00", repeat: daily }],
      ["in 30 minutes tea", clock("2025-03-09T01:50"), { title: "Tea", due: "2025-03-09T03:20" }],
      ["in 2 hours stretch", clock("2025-03-09T01:30"), { due: "2025-03-09T04:30" }],
    ];
    rows.forEach(check);
  });
});
