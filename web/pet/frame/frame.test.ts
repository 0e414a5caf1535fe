import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PetState, SubscriptionBundle } from "../../shared";
import type { Bubble } from "../bubbles/queue";
import { focusMinutes, RECONNECT_TEXT, startPetConnection, type ConnectionDeps } from "./connection";
import { robotView, type RobotInput } from "./robotView";
import { createShowHide } from "./showHide";
import { fitInOrder } from "./windowFit";
import { pendingCount, petStatusText, reconnectDelay } from "./status";
import { handsBack } from "./useKeyboardReturn";

const pet: PetState = { meeting: false, dnd: false, focus: null, held: 0, resting: false, lowMotion: false, away: false, nudgesPausedUntilMs: null };

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("connection", () => {
  type Listeners = Parameters<ConnectionDeps["subscribe"]>[0];

  function harness(plan: { register: boolean[]; ready: Array<PetState | "fail" | ((l: Listeners) => PetState)> }) {
    const log: string[] = [];
    const states: PetState[] = [];
    let groups = 0;
    let listeners!: Listeners;
    const deps: ConnectionDeps = {
      subscribe: (l) => {
        listeners = l;
        const ok = plan.register[groups++] ?? true;
        log.push(ok ? "subscribe" : "subscribe fails");
        const bundle: SubscriptionBundle = { ready: ok ? Promise.resolve() : Promise.reject(new Error("no bridge")), dispose: () => log.push("dispose") };
        return bundle;
      },
      petReady: async () => {
        const next = plan.ready.shift() ?? pet;
        if (next === "fail") {
          log.push("pet_ready fails");
          throw new Error("down");
        }
        log.push("pet_ready");
        return typeof next === "function" ? next(listeners) : next;
      },
      onMessage: (m) => log.push(`message ${m.type}`),
      onFocus: (n) => log.push(`focus ${n}`),
      onState: (s) => states.push(s),
      onBanner: (t) => log.push(t === null ? "banner off" : "banner on"),
    };
    return { deps, log, states, listeners: () => listeners };
  }

  it("waits 1, 2, 4, 8, 16 s and then 30 s between failed attempts, and resets once connected", async () => {
    const { deps, log } = harness({ register: [false, false, false, false, false, false, false, true], ready: [pet] });
    startPetConnection(deps);
    const delays: number[] = [];
    for (let i = 0; i < 7; i++) {
      await vi.advanceTimersByTimeAsync(0);
      const before = Date.now();
      await vi.advanceTimersToNextTimerAsync();
      delays.push(Date.now() - before);
    }
    await vi.advanceTimersByTimeAsync(0);
    expect(delays).toEqual([1000, 2000, 4000, 8000, 16000, 30000, 30000]);
    expect(log.slice(-3)).toEqual(["subscribe", "pet_ready", "banner off"]);
    expect(log.filter((l) => l === "dispose")).toHaveLength(7);
    expect([0, 3, 5, 6, 9].map(reconnectDelay)).toEqual([1000, 8000, 30000, 30000, 30000]);
  });

  it("keeps a state event that came during pet_ready over its older answer", async () => {
    const newer = { ...pet, dnd: true };
    const { deps, states } = harness({ register: [true], ready: [(l) => (l.state(newer), { ...pet, meeting: true })] });
    startPetConnection(deps);
    await vi.advanceTimersByTimeAsync(0);
    expect(states).toEqual([newer]);
  });

  it("shows the banner on a failed pet_ready, ignores the dead group's events and stops at unmount", async () => {
    const { deps, log, listeners } = harness({ register: [true, true], ready: ["fail", pet] });
    const stop = startPetConnection(deps);
    await vi.advanceTimersByTimeAsync(0);
    expect(log).toEqual(["subscribe", "pet_ready fails", "dispose", "banner on"]);
    const dead = listeners();
    await vi.advanceTimersByTimeAsync(1000);
    dead.message({ type: "milestone", days: 1 });
    listeners().focus("");
    listeners().focus(50);
    stop();
    listeners().message({ type: "milestone", days: 1 });
    expect(log.slice(4)).toEqual(["subscribe", "pet_ready", "banner off", "focus 25", "focus 50", "dispose"]);
    expect(RECONNECT_TEXT).toBe("Nilo is reconnecting. Reminders may be delayed.");
    expect([undefined, null, 0, "", "15", 40].map(focusMinutes)).toEqual([25, 25, 25, 25, 15, 40]);
  });
});

describe("show and hide", () => {
  function chain() {
    const log: string[] = [];
    const control = createShowHide({
      show: async () => void log.push("show"),
      hide: async () => void log.push("hide"),
      stopVoice: () => log.push("stop voice"),
      onShown: (key) => log.push(`shown ${key}`),
      onHidden: () => log.push("hidden"),
      log: (text) => log.push(text),
    });
    return { log, control };
  }

  it("hides 1.5 s after the last need, and a need within that time cancels the hide", async () => {
    const { log, control } = chain();
    control.change(true, 4);
    await vi.advanceTimersByTimeAsync(0);
    control.change(false, null);
    await vi.advanceTimersByTimeAsync(1400);
    control.change(true, 5);
    await vi.advanceTimersByTimeAsync(5000);
    expect(log).toEqual(["show", "shown 4", "show", "shown 5"]);
    control.change(false, null);
    await vi.advanceTimersByTimeAsync(1499);
    expect(log.at(-1)).toBe("shown 5");
    await vi.advanceTimersByTimeAsync(1);
    expect(log.slice(4)).toEqual(["hide", "stop voice", "hidden"]);
  });

  it("writes a failure to the console and goes on", async () => {
    const log: string[] = [];
    let fail = true;
    const control = createShowHide({
      show: async () => {
        if (fail) throw new Error("gone");
        log.push("show");
      },
      hide: async () => undefined,
      stopVoice: () => undefined,
      onShown: () => log.push("shown"),
      onHidden: () => undefined,
      log: (text) => log.push(text),
    });
    control.change(true, null);
    await vi.advanceTimersByTimeAsync(0);
    fail = false;
    control.change(true, 2);
    await vi.advanceTimersByTimeAsync(0);
    expect(log).toEqual(["Could not show or hide Nilo", "show", "shown"]);
  });
});

describe("status pill and badge", () => {
  const now = new Date(2026, 2, 10, 9, 0).getTime();
  it.each([
    [{ focus: { endsAtMs: now + 90_000, minutes: 25 } }, "Focus · about 2 min left", "stop"],
    [{ focus: { endsAtMs: now + 20_000, minutes: 25 } }, "Focus · about 1 min left", "stop"],
    [{ dnd: true, held: 2, meeting: true }, "Quiet mode · 2 waiting", "turnOff"],
    [{ dnd: true }, "Quiet mode", "turnOff"],
    [{ meeting: true, held: 1 }, "Busy · 1 waiting", null],
    [{ meeting: true }, "Busy · I’ll stay quiet", null],
    [{ nudgesPausedUntilMs: new Date(2026, 2, 10, 11, 5).getTime() }, "Break reminders paused until 11:05", "resume"],
  ])("%j → %s", (patch, text, button) => {
    expect(petStatusText({ ...pet, ...patch }, now)).toEqual({ text, button });
  });

  it("shows nothing when all is calm or the pause is over", () => {
    expect(petStatusText(pet, now)).toBeNull();
    expect(petStatusText({ ...pet, nudgesPausedUntilMs: now - 1 }, now)).toBeNull();
  });

  it("counts held or open reminders once, plus missed breaks", () => {
    expect(pendingCount(2, 3, 2)).toBe(5);
    expect(pendingCount(4, 1, 0)).toBe(4);
  });
});

describe("what the robot shows", () => {
  const base: RobotInput = {
    bubble: null, bubbleReady: false, bubbleAct: null, story: null, activity: "none", facing: "front", pet,
    asleep: false, draggedAwake: false, typing: false, menuOpen: false, still: false, reducedMotion: false, visible: true,
  };
  const b = (fields: Partial<Bubble>): Bubble => ({ key: 1, text: "x", ...fields });

  it.each([
    ["a water bubble holds its bottle", { bubble: b({ hold: { act: "offer", prop: "bottle" } }) }, { activity: "offer", expression: "happy", prop: "bottle", pose: "stand" }],
    ["a ready bubble without act attends", { bubble: b({}), bubbleReady: true }, { activity: "attend", expression: "neutral" }],
    ["an error bubble looks concerned", { bubble: b({ face: "concerned" }) }, { activity: "none", expression: "concerned" }],
    ["a bubble's act shows its face", { bubble: b({ act: "celebrate" }), bubbleAct: "celebrate" }, { activity: "celebrate", expression: "veryHappy" }],
    ["focus sits at the desk", { pet: { ...pet, focus: { endsAtMs: 1, minutes: 25 } } }, { expression: "focused", pose: "sit", prop: "desk" }],
    ["a meeting sits with headphones", { pet: { ...pet, meeting: true } }, { expression: "content", pose: "sit", headphones: true }],
    ["asleep sleeps", { asleep: true }, { expression: "sleeping", sleeping: true, pose: "sit" }],
    ["typing listens", { typing: true }, { expression: "listening" }],
    ["the menu shows the gear", { menuOpen: true }, { icon: "gear" }],
    ["facing left looks left", { facing: "left" as const }, { look: { x: -1, y: 0.2 }, facing: "left" }],
    ["a story step leads", { story: { act: "wave", pose: "sit" as const, facing: "right" as const } }, { activity: "wave", expression: "happy", pose: "sit", facing: "right" }],
    ["hidden draws reduced", { visible: false, still: true }, { reducedMotion: true, alive: false }],
    ["a chasing step looks at the cursor", { story: { act: "crouch", chase: "watch", look: { x: 1, y: 0 } }, chaseLook: { x: -0.3, y: 0.2 } }, { look: { x: -0.3, y: 0.2 } }],
    ["a step without chase keeps its look", { story: { act: "none", look: { x: 1, y: 0 } }, chaseLook: { x: -0.3, y: 0.2 } }, { look: { x: 1, y: 0 } }],
    ["a chasing step without a cursor keeps its look", { story: { act: "crouch", chase: "watch", look: { x: 1, y: 0 } }, chaseLook: null }, { look: { x: 1, y: 0 } }],
    ["idle after a walk keeps the stage's heading", { stageHeading: "left" as const }, { facing: "left" }],
    ["a one-shot keeps the page's facing", { stageHeading: "left" as const, activity: "wave" }, { facing: "front" }],
    ["dragged awake dangles surprised", { activity: "dangle", draggedAwake: true, asleep: true }, { expression: "surprised", sleeping: false }],
  ])("%s", (_name, patch, expected) => {
    expect(robotView({ ...base, ...patch })).toMatchObject(expected);
  });
});

describe("window fit", () => {
  const settle = async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  };

  it("sends one fit at a time and ends on the newest height", async () => {
    const sent: number[] = [];
    const answers: Array<() => void> = [];
    const fit = fitInOrder((height) => {
      sent.push(height);
      return new Promise<void>((resolve) => answers.push(resolve));
    });
    fit(510);
    fit(262);
    fit(313);
    expect(sent).toEqual([510]);
    answers[0]();
    await settle();
    expect(sent).toEqual([510, 313]);
    fit(313);
    answers[1]();
    await settle();
    expect(sent).toEqual([510, 313]);
  });

  it("asks again for a height whose fit failed", async () => {
    const sent: number[] = [];
    const fit = fitInOrder((height) => {
      sent.push(height);
      return sent.length === 1 ? Promise.reject(new Error("busy")) : Promise.resolve();
    });
    fit(300);
    await settle();
    fit(300);
    await settle();
    expect(sent).toEqual([300, 300]);
  });
});

describe("the keyboard goes back to the user's window", () => {
  const at = (holding: boolean, answers = 0) => ({ holding, answers });
  it.each([
    ["the last thing open closes", at(true), at(false), true],
    ["a bubble was answered with nothing open", at(false, 1), at(false, 2), true],
    ["an answer that opened something", at(false, 1), at(true, 2), false],
    ["something stays open", at(true), at(true), false],
    ["nothing happened", at(false), at(false), false],
    ["something opened", at(false), at(true), false],
  ])("%s", (_, before, now, back) => {
    expect(handsBack(before, now)).toBe(back);
  });
});
