import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setLanguage, translate } from "../i18n";
import type { PetState } from "../records";
import { breakClip, mouthOpening } from "./clips";
import {
  actionSoundAllowed,
  bubbleMoment,
  bubbleVoice,
  playVoice,
  setVoiceDeps,
  soundForLabel,
  stopVoice,
  synthTone,
  uiTones,
  voiceAllowed,
  type VoiceDeps,
} from "./voice";

let clock = 100_000;
const pet: PetState = { meeting: false, dnd: false, focus: null, held: 0, resting: false, lowMotion: false, away: false, nudgesPausedUntilMs: null };

function desktopVoice(answer: (clip: string) => Promise<boolean> = async () => true) {
  const calls: string[] = [];
  const deps: Partial<VoiceDeps> = {
    now: () => clock,
    desktop: () => true,
    voicePlay: (clip, kind) => {
      calls.push(`play ${clip} ${kind}`);
      return answer(clip);
    },
    voiceStop: async () => calls.push("stop"),
    pauseCopy: () => undefined,
  };
  setVoiceDeps(deps);
  return calls;
}

beforeEach(() => {
  clock = 100_000;
});
afterEach(() => setVoiceDeps());

describe("playVoice on the desktop", () => {
  it("never asks the native side at volume 0", async () => {
    const calls = desktopVoice();
    expect(await playVoice("hello", "message", 0)).toBeNull();
    expect(calls).toEqual([]);
  });

  it("refuses a reaction within 2.5 s of the last clip start", async () => {
    desktopVoice();
    expect(await playVoice("happy", "reaction")).toEqual({ clip: "happy", startedAt: 100_000 });
    clock += 2000;
    expect(await playVoice("happy", "reaction")).toBeNull();
    clock += 1000;
    expect(await playVoice("happy", "reaction")).not.toBeNull();
  });

  it("alternates a family's takes, counting only clips that started", async () => {
    let refuse = false;
    desktopVoice(async () => !refuse);
    const clips: Array<string | undefined> = [];
    for (const r of [false, true, false, false]) {
      refuse = r;
      clips.push((await playVoice("family:hello"))?.clip);
    }
    expect(clips).toEqual(["hello", undefined, "hello2", "hello"]);
  });

  it("plays one at a time and drops a call that a newer one or a stop overtook", async () => {
    const gates: Array<() => void> = [];
    const calls = desktopVoice(() => new Promise<boolean>((done) => gates.push(() => done(true))));
    const first = playVoice("care");
    await vi.waitFor(() => expect(calls).toEqual(["play care message"]));
    const second = playVoice("love");
    const third = playVoice("happy");
    gates.shift()!();
    expect(await first).toBeNull(); // it started, but newer calls were waiting
    expect(await second).toBeNull(); // never sent: a newer one came before its turn
    await vi.waitFor(() => expect(calls).toEqual(["play care message", "play happy message"]));
    stopVoice();
    gates.shift()!();
    expect(await third).toBeNull();
    await vi.waitFor(() => expect(calls.at(-1)).toBe("stop"));
  });
});

describe("playVoice in the preview", () => {
  it("answers none when the browser refuses, but hands a preview's refusal to the caller", async () => {
    setVoiceDeps({ now: () => clock, desktop: () => false, playCopy: () => Promise.reject(new Error("NotAllowedError")), pauseCopy: () => undefined });
    expect(await playVoice("hello", "message")).toBeNull();
    await expect(playVoice("hello", "preview")).rejects.toThrow("NotAllowedError");
  });

  it("pauses a copy that was superseded while starting", async () => {
    const pauses: number[] = [];
    let release!: () => void;
    setVoiceDeps({
      now: () => clock,
      desktop: () => false,
      playCopy: (clip) => (clip === "care" ? new Promise<void>((done) => (release = done)) : Promise.resolve()),
      pauseCopy: () => pauses.push(clock),
    });
    const slow = playVoice("care");
    expect(await playVoice("love", "message", 40)).toEqual({ clip: "love", startedAt: clock });
    release();
    expect(await slow).toBeNull();
    expect(pauses).toHaveLength(1);
  });
});

describe("mouthOpening", () => {
  it.each([
    [0, 0],
    [40, 0],
    [40 + 545, 1],
    [1100, 0.1409],
    [1200, 0],
    [1490 + 635, 1],
    [5000, 0],
  ])("hello at %i ms → %f", (elapsed, open) => {
    expect(mouthOpening({ clip: "hello", startedAt: 1000 }, 1000 + elapsed)).toBeCloseTo(open, 3);
  });

  it("is closed without playback", () => {
    expect(mouthOpening(null, 5)).toBe(0);
  });
});

describe("gates and bubble voices", () => {
  it("let the voice speak only when visible and undisturbed, previews also in focus", () => {
    const focus = { ...pet, focus: { endsAtMs: 1, minutes: 25 } };
    expect([
      voiceAllowed(true, pet, true, "message"),
      voiceAllowed(false, pet, true, "message"),
      voiceAllowed(true, pet, false, "message"),
      voiceAllowed(true, { ...pet, away: true }, true, "message"),
      voiceAllowed(true, focus, true, "message"),
      voiceAllowed(true, focus, true, "preview"),
      actionSoundAllowed(true, 50, { ...pet, away: true }),
      actionSoundAllowed(true, 0, pet),
      actionSoundAllowed(true, 50, { ...pet, meeting: true }),
    ]).toEqual([true, false, false, false, false, true, true, false, false]);
  });

  it.each([
    [{ voice: null, face: "happy" }, "news", null],
    [{ face: "concerned" }, "news", null],
    [{ face: "curious" }, "questions", "family:curious"],
    [{ question: "call mom" }, "questions", "family:curious"],
    [{ act: "celebrate" }, "news", "happy2"],
    [{ face: "surprised", sound: "reminders" }, "reminders", "family:surprised"],
    [{ face: "happy" }, "news", "love2"],
  ])("%j → moment %s, voice %s", (bubble, moment, voice) => {
    expect(bubbleMoment(bubble)).toBe(moment);
    expect(bubbleVoice(bubble)).toBe(voice);
  });

  it("gives several kinds the check-in clip", () => {
    expect([breakClip(["water"]), breakClip(["move", "eyes"]), breakClip(["break"])]).toEqual(["love", "care2", "sleepy2"]);
  });
});

describe("interface tones", () => {
  it("are sized by their notes and stay within −1..1", () => {
    expect(Object.keys(uiTones)).toEqual(["tap", "open", "send", "done", "snooze", "skip", "undo"]);
    const done = synthTone("done");
    expect(done.length).toBe(24 * 310);
    expect(Math.max(...done.map(Math.abs))).toBeLessThanOrEqual(1);
    expect(done[0]).toBe(0); // the attack starts from silence
    expect(synthTone("nope").length).toBe(0);
  });

  it.each([
    ["Done", "done"],
    ["Got it, thanks", "done"],
    ["Not now", "skip"],
    ["Snooze", "snooze"],
    ["Later", "snooze"],
    ["×", "skip"],
    ["Undo", "undo"],
    ["Nothing", "tap"],
    ["Show", "tap"],
  ])("%s sounds %s", (label, tone) => {
    expect(soundForLabel(label)).toBe(tone);
  });

  it("reads a translated label by its English text", () => {
    setLanguage("hinglish");
    try {
      expect(soundForLabel(translate("Skip"))).toBe("skip");
    } finally {
      setLanguage("en");
    }
  });
});
