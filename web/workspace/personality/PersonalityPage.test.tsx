// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";

type Deferred = { resolve: () => void; reject: (e: unknown) => void };

const fake = vi.hoisted(() => ({
  prefs: null as Record<string, unknown> | null,
  profile: null as Record<string, unknown> | null,
  pet: {} as Record<string, unknown>,
  error: null as string | null,
  refreshed: [] as string[],
  patches: [] as unknown[],
  /** When set, each prefs_set waits until the test settles it. */
  holdSaves: false,
  held: [] as Deferred[],
}));

vi.mock("../../shared", async (original) => {
  const actual = await original<typeof import("../../shared")>();
  return {
    ...actual,
    api: {
      prefsGet: () => Promise.resolve(fake.prefs),
      petState: () => Promise.resolve(fake.pet),
      prefsSet: (patch: Record<string, unknown>) => {
        fake.patches.push(patch);
        if (!fake.holdSaves) {
          if (fake.prefs) fake.prefs = { ...fake.prefs, ...patch };
          return Promise.resolve();
        }
        return new Promise<void>((resolve, reject) =>
          fake.held.push({
            resolve: () => {
              if (fake.prefs) fake.prefs = { ...fake.prefs, ...patch };
              resolve();
            },
            reject,
          }),
        );
      },
      profileSet: (patch: unknown) => {
        fake.patches.push(patch);
        return Promise.resolve();
      },
    },
    useLiveQuery: (_: unknown, scopes: string[]) => [
      scopes[0] === "prefs" ? fake.prefs : fake.profile,
      () => fake.refreshed.push(scopes[0]),
      fake.error,
    ],
  };
});

import { setLanguage, startPetState } from "../../shared";
import { setVoiceDeps } from "../../shared/voice";
import { PersonalityPage } from "./PersonalityPage";

const moments = { reminders: true, breaks: true, questions: true, news: true, touch: false, drops: true };
const played: string[] = [];

beforeEach(() => {
  fake.prefs = { voiceEnabled: true, voiceVolume: 65, actionSounds: false, voiceMoments: moments, language: "en" };
  fake.profile = { name: null, personality: "buddy", chattiness: "normal", daysTogether: 3, foundingFriend: false };
  fake.pet = { ...startPetState };
  fake.error = null;
  fake.refreshed = [];
  fake.patches = [];
  fake.holdSaves = false;
  fake.held = [];
  played.length = 0;
  setVoiceDeps({
    desktop: () => false,
    playCopy: async (clip) => void played.push(clip),
    pauseCopy: () => undefined,
  });
});
afterEach(() => {
  cleanup();
  setVoiceDeps();
});

const page = (fail: (e: unknown) => void = () => undefined) => render(<PersonalityPage fail={fail} />);
const rerender = (view: ReturnType<typeof page>) => view.rerender(<PersonalityPage fail={() => undefined} />);
const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));
const switchFor = (name: string) => screen.getByRole("switch", { name }) as HTMLButtonElement;
const checked = (name: string) => switchFor(name).getAttribute("aria-checked") === "true";

describe("PersonalityPage", () => {
  it("shows the style cards from the packs and saves the chosen one", () => {
    page();
    const cards = screen.getAllByRole("radio");
    expect(cards.map((c) => c.getAttribute("aria-checked"))).toEqual(["true", "false", "false"]);
    expect(cards[0].textContent).toContain("Buddy");
    expect(cards[0].textContent).toMatch(/“.+”/);
    fireEvent.click(cards[2]);
    expect(fake.patches).toEqual([{ personality: "savage" }]);
  });

  it("with the voice off every moment shows off, and Pats and pokes turns the voice on in one save", async () => {
    fake.prefs = { ...fake.prefs, voiceEnabled: false };
    page();
    for (const name of ["Reminders", "Health breaks", "Questions", "Other messages", "Pats and pokes", "Picked up and dropped"]) {
      expect(checked(name)).toBe(false);
    }
    fireEvent.click(switchFor("Pats and pokes"));
    await settle();
    expect(fake.patches).toEqual([{ voiceMoments: { ...moments, touch: true }, voiceEnabled: true }]);
  });

  it("two moments flipped quickly both stick, saved one after the other", async () => {
    fake.holdSaves = true;
    const view = page();
    fireEvent.click(switchFor("Pats and pokes"));
    fireEvent.click(switchFor("Questions"));
    expect(checked("Pats and pokes")).toBe(true);
    expect(checked("Questions")).toBe(false);
    await settle();
    // The second waits for the first.
    expect(fake.patches).toEqual([{ voiceMoments: { ...moments, touch: true } }]);
    await act(async () => fake.held[0].resolve());
    await settle();
    expect(fake.patches).toEqual([
      { voiceMoments: { ...moments, touch: true } },
      { voiceMoments: { ...moments, touch: true, questions: false } },
    ]);
    await act(async () => fake.held[1].resolve());
    rerender(view);
    expect(fake.prefs?.voiceMoments).toEqual({ ...moments, touch: true, questions: false });
    expect(checked("Pats and pokes")).toBe(true);
    expect(checked("Questions")).toBe(false);
  });

  it("turning action sounds on saves it", () => {
    page();
    fireEvent.click(switchFor("Action sounds"));
    expect(fake.patches).toEqual([{ actionSounds: true }]);
  });

  it("dragging the volume from 65 to 30 saves once with 30, and Test waits for that save", async () => {
    fake.holdSaves = true;
    page();
    const slider = screen.getByRole("slider") as HTMLInputElement;
    for (const v of ["60", "45", "30"]) fireEvent.change(slider, { target: { value: v } });
    expect(slider.getAttribute("aria-valuetext")).toBe("30%");
    fireEvent.pointerUp(slider);
    fireEvent.blur(slider);
    await settle();
    expect(fake.patches).toEqual([{ voiceVolume: 30 }]);
    fireEvent.click(screen.getByRole("button", { name: /Test/ }));
    await settle();
    expect(played).toEqual([]);
    await act(async () => fake.held[0].resolve());
    await settle();
    expect(fake.patches).toEqual([{ voiceVolume: 30 }]);
    expect(played).toEqual(["hello"]);
  });

  it("tests the clips in turn; the eighth is hello again, its other take", async () => {
    page();
    const test = screen.getByRole("button", { name: /Test/ });
    for (let i = 0; i < 8; i++) {
      fireEvent.click(test);
      await settle();
    }
    expect(played).toEqual(["hello", "care", "curious", "happy", "love", "surprised", "sleepy", "hello2"]);
  });

  it("during a call Test says why it is quiet and plays nothing", async () => {
    fake.pet = { ...startPetState, meeting: true };
    page();
    fireEvent.click(screen.getByRole("button", { name: /Test/ }));
    await settle();
    expect(played).toEqual([]);
    expect(screen.getByRole("status").textContent).toBe(
      "Nilo is quiet right now because of a call or Do not disturb. Try again when that ends.",
    );
  });

  it("Test is disabled at volume 0 and with the voice off", () => {
    fake.prefs = { ...fake.prefs, voiceVolume: 0 };
    const view = page();
    expect((screen.getByRole("button", { name: /Test/ }) as HTMLButtonElement).disabled).toBe(true);
    fake.prefs = { ...fake.prefs, voiceVolume: 50, voiceEnabled: false };
    rerender(view);
    expect((screen.getByRole("button", { name: /Test/ }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("a failing query shows only the error box, whose Try again re-reads both", () => {
    fake.error = "database is locked";
    page();
    expect(screen.queryByRole("radio")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(fake.refreshed).toEqual(["prefs", "profile"]);
  });

  it("names the two moment groups in lower case", () => {
    page();
    expect(screen.getByText("Sounds: messages")).toBeTruthy();
    expect(screen.getByText("Sounds: play")).toBeTruthy();
  });

  it("in Hinglish the group's name inside the heading is the Hinglish word too", () => {
    setLanguage("hinglish");
    try {
      page();
      expect(screen.getByText("Sounds: khelna")).toBeTruthy();
      expect(screen.queryByText("Sounds: play")).toBeNull();
    } finally {
      setLanguage("en");
    }
  });
});
