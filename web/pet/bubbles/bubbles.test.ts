import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { api, type Prefs, type Reminder } from "../../shared";
import { resetPicks } from "../../shared/personality";
import type { Bubble, BubbleInput } from "./queue";
import { currentBubble, dropBubble, queuePreview, queueUnasked, showNow } from "./queue";
import { formatClockTime as twelveHourClock } from "../../shared/reminders";
import { createPetMessages } from "./messages";
import { countdownLeft } from "./SpeechBubble";

const b = (key: number, fields: Partial<Bubble> = {}): Bubble => ({ key, text: `b${key}`, ...fields });
const keys = (q: readonly Bubble[]) => q.map((x) => x.key);
const calm = { meeting: false, dnd: false };

describe("bubble queue", () => {
  it("in a meeting shows the user's own bubble while the scheduler's waits, then the waiting one", () => {
    let q = queueUnasked([], b(1));
    q = [...q, b(2)];
    expect(currentBubble(q, { meeting: true, dnd: false })?.key).toBe(2);
    expect(currentBubble(q, calm)?.key).toBe(1);
    q = dropBubble(q, 2);
    expect(currentBubble(q, { meeting: false, dnd: true })).toBeNull();
    q = queuePreview(q, b(3));
    expect(currentBubble(q, { meeting: false, dnd: true })?.key).toBe(3);
  });

  it("replaces a short-lived first bubble but pushes back a waiting one", () => {
    let q = [b(1, { ttlMs: 4000 }), b(2)];
    q = showNow(q, b(3));
    expect(keys(q)).toEqual([3, 2]);
    q = showNow([b(4, { unasked: true }), b(5)], b(6));
    expect(keys(q)).toEqual([6, 4, 5]);
  });

  it("keeps one preview, at the front", () => {
    const q = queuePreview(queuePreview([b(1), b(2, { preview: true })], b(3)), b(4));
    expect(keys(q)).toEqual([4, 1]);
  });
});

describe("countdown", () => {
  it.each([
    [5000, 5, 1005],
    [4999, 5, 1004],
    [4001, 5, 6],
    [1, 1, 6],
    [0, 0, 5],
    [-50, 0, 5],
  ])("%i ms left → %i s, look again in %i ms", (remaining, left, next) => {
    expect(countdownLeft(10_000 + remaining, 10_000)).toEqual({ left, nextMs: next });
  });
});

describe("messages", () => {
  let shown: Array<BubbleInput & { how: string }>;
  const ctxParts = (extra: Record<string, unknown> = {}): Parameters<typeof createPetMessages>[0] => {
    shown = [];
    const put = (how: string) => (bubble: BubbleInput) => shown.push({ ...bubble, how }) && shown.length;
    return {
      queueBubble: put("queue"),
      queueUnasked: put("unasked"),
      queuePreview: put("preview"),
      showNow: put("now"),
      personality: () => "buddy",
      chattiness: () => (extra.quiet ? "quiet" : "normal"),
      snoozeMinutes: () => 10,
      hidesItself: () => Boolean(extra.hides),
      breakTimers: () => ({ eyes: 5 }),
      openPanel: () => undefined,
      closePanel: () => undefined,
      reloadToday: () => undefined,
      setOnboarding: () => undefined,
      now: () => 1000,
    };
  };
  const ctx = (extra: Record<string, unknown> = {}) => createPetMessages(ctxParts(extra));

  beforeEach(() => resetPicks());
  afterEach(() => vi.useRealTimers());

  it.each([
    ["the system starts it", true, true, ["All set! Double-click me for a little reaction."]],
    [
      "the system refuses",
      true,
      false,
      [
        "Starting by myself when you sign in could not be set up. You can try again in Settings.",
        "All set! Double-click me for a little reaction.",
      ],
    ],
    ["No", false, false, ["All set! Double-click me for a little reaction."]],
  ] as const)("ends the first-run questions once the answer is stored: %s", async (_, yes, started, texts) => {
    const onboarding: Array<number | null> = [];
    const set = vi.spyOn(api, "prefsSet").mockResolvedValue({ onboarded: true, autostart: started } as Prefs);
    try {
      const m = createPetMessages({ ...ctxParts(), setOnboarding: (step) => void onboarding.push(step) });
      const bubble = m.onboardingBubble(2);
      bubble.actions![yes ? 0 : 1].onClick();
      await vi.waitFor(() => expect(onboarding).toEqual([null]));
      expect(set).toHaveBeenCalledWith({ onboarded: true, autostart: yes });
      expect(shown.map((b) => b.text)).toEqual(texts);
    } finally {
      set.mockRestore();
    }
  });

  it("follows only the newest answer when two quick changes come back out of order", async () => {
    const walk: Reminder = { id: "r1", text: "Walk", due: "2026-03-05T09:00", repeat: null, status: "active", nextDue: null, snoozedUntil: null, afterCall: false };
    const queue = [b(1, { about: { kind: "reminders", items: [walk], reason: "due" } })];
    const answers: Array<(list: Reminder[]) => void> = [];
    const active = vi.spyOn(api, "remindersActive").mockImplementation(() => new Promise((resolve) => answers.push(resolve)));
    try {
      const m = ctx();
      const applied: Array<string | null> = [];
      const follow = () => m.followChanges("reminders", queue).then((changes) => changes.forEach((input) => applied.push(input?.text ?? null)));
      const older = follow();
      const newer = follow();
      await vi.waitFor(() => expect(answers).toHaveLength(2));
      answers[1]([{ ...walk, text: "Walk the dog" }]);
      await newer;
      answers[0]([{ ...walk, text: "Walk to the shop" }]);
      await older;
      expect(applied).toEqual([expect.stringContaining("Walk the dog")]);
    } finally {
      active.mockRestore();
    }
  });

  it("gives a water nudge no life and a move nudge 12 s, each with its story", () => {
    const m = ctx();
    m.handleMessage({ type: "nudge", kinds: ["water"] });
    m.handleMessage({ type: "nudge", kinds: ["move"] });
    expect(shown.map((s) => [s.ttlMs, s.intro, s.hold?.act ?? s.act, s.voice])).toEqual([
      [undefined, "water", "offer", "love"],
      [12_000, "moveBreak", "squat", "happy"],
    ]);
  });

  it("under quiet chattiness says no milestone, welcome or break-done line", () => {
    const m = ctx({ quiet: true });
    m.handleMessage({ type: "milestone", days: 30 });
    m.handleMessage({ type: "welcomeBack", breakMinutes: null });
    m.sayLine("nudge_done");
    expect(shown).toEqual([]);
    m.sayLine("done");
    expect(shown.map((s) => [s.text, s.voice])).toEqual([["Done! Nice one.", "happy2"]]);
  });

  it("skips a welcome and an update while the window hides itself", () => {
    const m = ctx({ hides: true });
    m.handleMessage({ type: "welcomeBack", breakMinutes: 5 });
    m.handleMessage({ type: "update", version: "1.0.0" });
    expect(shown).toEqual([]);
  });

  it("restarts a countdown of the same length and ends each countdown once", () => {
    const m = ctx();
    const answers: string[] = [];
    m.startBreakCountdown(["eyes"], (c) => answers.push(c), { face: "happy", act: "nod" });
    const first = shown[0];
    expect(first.countdown).toMatchObject({ endsAt: 6000, seconds: 5 });
    first.countdown!.onEnd();
    first.countdown!.onEnd();
    expect(shown.map((s) => s.text)).toEqual(["Look about 6 m away for 5 seconds and blink.", "Time's up! Done with the break?"]);
    shown[1].actions![1].onClick(); // Restart
    expect(shown[2].countdown).toMatchObject({ seconds: 5 });
    shown[2].countdown!.onEnd();
    shown[3].actions![0].onClick(); // Done
    expect(answers).toEqual(["done"]);
    expect(shown.at(-1)).toMatchObject({ face: "happy", act: "nod", voice: "happy2" });
  });

  it("writes clock times on a 12-hour clock", () => {
    expect([0, 9, 12, 23].map((h) => twelveHourClock(new Date(2026, 0, 1, h, 5)))).toEqual(["12:05 AM", "9:05 AM", "12:05 PM", "11:05 PM"]);
  });
});
