import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { retranslate, setLanguage } from "../i18n";
import {
  breakTreatText,
  breakWord,
  greetingLine,
  lineKeys,
  linePlaceholders,
  nudgeManySentence,
  personalityLine,
  personalityPack,
  resetPicks,
  type LineKey,
} from "./lines";

const placeholders = (text: string) => [...new Set([...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]))].sort();

// Variants per key: English buddy, coach, savage, then Hinglish buddy, coach, savage.
const counts: Record<LineKey, readonly number[]> = {
  saved: [3, 2, 2, 2, 2, 2], unsure: [2, 2, 2, 2, 2, 2], needs_time: [2, 2, 2, 2, 2, 2], in_past: [2, 2, 2, 2, 2, 2],
  due_one: [2, 2, 2, 2, 2, 2], due_many: [2, 2, 2, 2, 2, 2], catch_up_one: [1, 1, 1, 1, 1, 1], catch_up_many: [1, 1, 1, 1, 1, 1],
  after_busy_one: [1, 1, 1, 1, 1, 1], after_busy_many: [1, 1, 1, 1, 1, 1], snoozed: [2, 2, 2, 2, 2, 2], done: [3, 3, 3, 3, 2, 2],
  nudge_move: [10, 10, 10, 3, 2, 2], nudge_eyes: [10, 10, 10, 2, 1, 1], nudge_stretch: [10, 10, 10, 2, 1, 1],
  nudge_water: [10, 10, 10, 3, 1, 1], nudge_water_brought: [8, 8, 8, 3, 1, 1], nudge_many: [6, 6, 6, 2, 1, 1],
  act_move: [8, 6, 6, 2, 2, 2], act_stretch: [8, 6, 5, 2, 2, 2], act_eyes: [7, 5, 5, 2, 2, 2], act_water: [7, 5, 5, 2, 2, 2],
  nudge_break: [8, 8, 8, 2, 1, 2], nudge_done: [2, 2, 2, 2, 2, 2], nudge_later: [1, 1, 1, 2, 2, 2], after_call: [4, 3, 3, 2, 2, 2],
  welcome_back: [2, 2, 2, 2, 2, 2], welcome_back_break: [2, 2, 2, 1, 1, 1], hi_morning: [2, 2, 2, 2, 2, 2],
  hi_afternoon: [2, 2, 2, 2, 2, 2], hi_evening: [2, 2, 2, 2, 2, 2], day_start_one: [2, 2, 2, 1, 1, 1],
  day_start_many: [2, 2, 2, 1, 1, 1], day_start_open: [2, 2, 2, 1, 1, 1], day_start_both: [2, 2, 2, 1, 1, 1],
  day_start_tasks: [2, 2, 2, 1, 1, 1], day_start_tasks_today: [2, 2, 2, 1, 1, 1], less_often: [1, 1, 1, 1, 1, 1],
  less_often_done: [1, 1, 1, 1, 1, 1], focus_start: [2, 2, 2, 2, 2, 2], focus_done: [2, 2, 2, 2, 1, 1],
  focus_done_break: [2, 2, 2, 1, 1, 1], focus_stopped: [2, 2, 2, 1, 1, 1], wrap_up_plain: [2, 2, 2, 1, 1, 1],
  wrap_up_again: [2, 2, 2, 1, 1, 1], wrap_up_tasks: [2, 2, 2, 1, 1, 1], wrapped: [2, 2, 2, 2, 1, 1],
  working_late: [2, 2, 2, 1, 1, 1], working_late_last: [2, 2, 2, 1, 1, 1], milestone: [2, 2, 2, 1, 1, 1],
  dnd_on: [1, 1, 1, 1, 1, 1], dnd_off: [1, 1, 1, 1, 1, 1], empty_today: [1, 1, 1, 1, 1, 1], undone: [1, 1, 1, 1, 1, 1],
  deleted: [1, 1, 1, 1, 1, 1],
};
const ownHinglish = new Set(["done", "focus_done", "nudge_break", "nudge_eyes", "nudge_many", "nudge_move", "nudge_stretch", "nudge_water", "nudge_water_brought", "wrapped"]);
const packs = (["en", "hinglish"] as const).flatMap((lang) => (["buddy", "coach", "savage"] as const).map((id) => personalityPack(id, lang)));

beforeEach(() => {
  resetPicks();
  setLanguage("en");
});
afterEach(() => setLanguage("en"));

/** A random source that always takes the first candidate. */
const first = () => 0;

describe("line packs", () => {
  it("name the six packs with their labels and versions", () => {
    expect(packs.map((p) => [p.id, p.label, p.version])).toEqual([
      ["buddy", "Buddy", "1.1.0"], ["coach", "Coach", "1.1.0"], ["savage", "Savage", "1.1.0"],
      ["buddy", "Dost", "1.0.0"], ["coach", "Coach", "1.0.0"], ["savage", "Masti", "1.0.0"],
    ]);
    expect(packs[2].about).toBe("Teases the situation, never you.");
  });

  it("hold every key with its variant count and exactly its placeholders, each variant written once", () => {
    expect(lineKeys).toHaveLength(55);
    expect(Object.keys(counts).sort()).toEqual([...lineKeys].sort());
    const problems: string[] = [];
    packs.forEach((pack, i) => {
      expect(Object.keys(pack.lines).sort()).toEqual([...lineKeys].sort());
      for (const key of lineKeys) {
        const variants = pack.lines[key];
        if (variants.length !== counts[key][i]) problems.push(`${pack.id}/${i}: ${key} has ${variants.length}`);
        if (new Set(variants).size !== variants.length) problems.push(`${pack.id}/${i}: ${key} repeats a variant`);
        for (const v of variants) if (placeholders(v).join() !== [...linePlaceholders[key]].sort().join()) problems.push(`${pack.id}/${i}: ${key}: ${v}`);
      }
    });
    expect(problems).toEqual([]);
  });

  it("keep the given samples", () => {
    expect(packs[0].lines.saved).toEqual(["Got it: {when}.", "Saved for {when}.", "I'll remind you {when}."]);
    expect(packs[1].lines.saved).toEqual(["Locked in: {when}.", "On the list for {when}."]);
    expect(packs[2].lines.saved).toEqual(["Fine, I'll remember it. {when}.", "Saved for {when}. You're welcome."]);
    for (const p of packs.slice(3)) expect(p.lines.saved).toEqual(["Theek hai: {when}.", "{when} yaad dila dunga."]);
    expect(packs[0].lines.nudge_move[0]).toBe("You've been sitting a while. Walk for 2 minutes?");
    expect(packs[0].lines.needs_time[0]).toBe("What time for “{text}”?");
  });

  it("give Hinglish coach and savage the buddy's lines but for their own ten keys", () => {
    for (const pack of packs.slice(4)) {
      for (const key of lineKeys) {
        if (ownHinglish.has(key)) expect(pack.lines[key], key).not.toEqual(packs[3].lines[key]);
        else expect(pack.lines[key], key).toBe(packs[3].lines[key]);
      }
    }
  });
});

describe("personalityLine", () => {
  it("goes through every variant once a round and never repeats across rounds", () => {
    const seq = [0.99, 0.99, 0.99, 0.99, 0, 0.5, 0.99];
    let i = 0;
    const random = () => seq[i++ % seq.length];
    const picks = Array.from({ length: 7 }, () => personalityLine("buddy", "done", null, "normal", random));
    expect(new Set(picks.slice(0, 3)).size).toBe(3);
    expect(picks[3]).not.toBe(picks[2]);
    expect(new Set(picks.slice(3, 6)).size).toBe(3);
    expect(picks[6]).not.toBe(picks[5]);
  });

  it("under quiet silences four keys and speaks the shortest third of the others", () => {
    for (const key of ["milestone", "welcome_back", "welcome_back_break", "nudge_done"] as const) {
      expect(personalityLine("buddy", key, { days: 5, minutes: 3 }, "quiet")).toBeNull();
    }
    const done = new Set(Array.from({ length: 4 }, () => personalityLine("buddy", "done", null, "quiet", Math.random)));
    expect([...done]).toEqual(["Done! Nice one."]);
    const moves = new Set(Array.from({ length: 12 }, () => personalityLine("coach", "nudge_move", null, "quiet", Math.random)));
    const shortestFour = [...packs[1].lines.nudge_move].sort((a, b) => a.length - b.length).slice(0, 4);
    expect([...moves].sort()).toEqual([...shortestFour].sort());
  });

  it("fills values in one pass, leaves the user's text alone and fills a missing value with nothing", () => {
    const typed = "<img src=x onerror=alert(1)> {count} {when}";
    expect(personalityLine("buddy", "due_one", { text: typed }, "normal", first)).toBe(typed);
    expect(personalityLine("buddy", "saved", {}, "normal", first)).toBe("Got it: .");
  });

  it("re-renders the variant with the same index after a language change, with its translated values", () => {
    const random = () => 0.5; // the second of three
    const line = personalityLine("buddy", "saved", { when: "at 9:00" }, "normal", random)!;
    expect(line).toBe("Saved for at 9:00.");
    setLanguage("hinglish");
    expect(retranslate(line)).toBe("At 9:00 yaad dila dunga.");
    setLanguage("en");
    expect(retranslate(line)).toBe(line);
    const offer = personalityLine("buddy", "less_often", { kind: breakWord("water") }, "normal", first)!;
    setLanguage("hinglish");
    expect(retranslate(offer)).toBe("Paani ke reminders kam baar chahiye?");
  });

  // A phrase filled in where a sentence begins takes a capital; inside a sentence,
  // and the user's own text anywhere, it stays as written.
  it.each([
    ["en", "savage", "saved", { when: "tomorrow at 9 AM" }, 0, "Fine, I'll remember it. Tomorrow at 9 AM."],
    ["en", "savage", "saved", { when: "tomorrow at 9 AM" }, 0.5, "Saved for tomorrow at 9 AM. You're welcome."],
    ["hinglish", "buddy", "saved", { when: "kal 9 AM" }, 0.5, "Kal 9 AM yaad dila dunga."],
    ["hinglish", "buddy", "less_often", { kind: "paani" }, 0, "Paani ke reminders kam baar chahiye?"],
    ["en", "buddy", "due_one", { text: "call mom. then lunch" }, 0, "call mom. then lunch"],
    ["en", "buddy", "unsure", { text: "call mom", when: "today at 5 PM" }, 0, "call mom, today at 5 PM. Did I get that right?"],
  ] as const)("%s %s %s %j, pick at %s → %j", (lang, who, key, values, random, text) => {
    setLanguage(lang);
    expect(personalityLine(who, key, values, "normal", () => random)).toBe(text);
  });

  it("greets by the hour", () => {
    expect([9, 12, 17].map((h) => greetingLine("buddy", h, first))).toEqual(["Good morning!", "Good afternoon!", "Good evening!"]);
    expect(greetingLine("buddy", 16, first)).toBe("Hi there, good afternoon!");
  });
});

describe("nudgeManySentence", () => {
  it("joins the acts in a fixed order and keeps the frame", () => {
    const text = nudgeManySentence("buddy", ["water", "move", "break"], "normal", first);
    expect(text).toBe("Check-in time: walk to the window and back and sip some water.");
    expect(nudgeManySentence("buddy", ["eyes", "stretch", "move"], "quiet", first)).toBe("Quick reset: take a few steps, sit up tall and look far away.");
  });

  it.each([
    ["en", 1, 6, "Little break? Look far away and sip some water."],
    ["en", 0, 6, "Check-in time: look far away and sip some water."],
    ["hinglish", 1, 2, "Chhota sa break? Door dekho aur thoda paani piyo."],
  ] as const)("starts the acts with a capital where they open a sentence (%s, frame %d of %d)", (lang, frame, frames, text) => {
    setLanguage(lang);
    const picks = [(frame + 0.5) / frames, 0, 0];
    let i = 0;
    expect(nudgeManySentence("buddy", ["eyes", "water"], "normal", () => picks[i++])).toBe(text);
  });

  it("falls back to the shortest phrases when the joined ones pass the budget", () => {
    // The last variants are long: four of them would not fit in 80 characters.
    const text = nudgeManySentence("buddy", ["move", "stretch", "eyes", "water"], "normal", () => 0.99);
    expect(text).toBe("Let's do this together: take a few steps, sit up tall, look far away and have a sip.");
  });

  it("turns into the shortest sentence of the other language", () => {
    const text = nudgeManySentence("buddy", ["move", "water"], "normal", first);
    setLanguage("hinglish");
    expect(retranslate(text)).toBe("Chhota sa break? Thoda tehel lo aur thoda paani piyo.");
  });
});

describe("break words", () => {
  it.each([
    ["en", ["move", "water"], "a short walk and some water"],
    ["hinglish", ["water", "move"], "chhoti si walk aur thoda paani"],
    ["en", ["eyes", "stretch"], ""],
  ] as const)("%s %j → %j", (lang, kinds, text) => {
    setLanguage(lang);
    expect(breakTreatText(kinds)).toBe(text);
  });

  it("translate walk, eye break and water only", () => {
    setLanguage("hinglish");
    expect(["move", "eyes", "water", "stretch", "break"].map((k) => breakWord(k as never))).toEqual(["walk", "aankhon ka break", "paani", "stretch", "break"]);
  });
});
