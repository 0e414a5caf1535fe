import { describe, expect, it } from "vitest";
import { startPetState } from "../../shared";
import { emptyStage } from "../behaviour/stage";
import type { Story } from "../behaviour/stories";
import { canReactIn, createPetStore, initialPetState, queueInStore, stillIn, watchAllowedIn, type PetActions, type PetPageState } from "./petStore";

const start = (over: Partial<PetPageState> = {}) => ({ ...initialPetState(true, false, 0), ...over });
const away = { ...startPetState, away: true };
const nap: Story = { id: "nap", steps: [{ act: "nap", ms: 4000, pose: "sit", facing: "left" }] };
const napping = { ...emptyStage, step: nap.steps[0], story: nap, index: 0, run: 5, posture: "sit" as const, heading: "left" as const };

describe("the pet page's store", () => {
  // Each row: the state before, one action, and what must hold after.
  const cases: Array<{ name: string; from: Partial<PetPageState>; type: keyof PetActions; payload?: unknown; after: Partial<Record<keyof PetPageState, unknown>> }> = [
    { name: "opening the menu closes the quick input", from: { open: "quick" }, type: "showMenu", payload: true, after: { open: "menu" } },
    { name: "the panel opened to be used takes the focus", from: { open: "menu", panelFocus: false }, type: "openPanel", payload: true, after: { open: "panel", panelFocus: true } },
    { name: "closing the panel leaves an open menu alone", from: { open: "menu" }, type: "closePanel", after: { open: "menu" } },
    { name: "closing the quick input closes it", from: { open: "quick" }, type: "closeQuick", after: { open: "none" } },
    { name: "closing the menu leaves the quick input alone", from: { open: "quick" }, type: "closeMenu", after: { open: "quick" } },
    { name: "each opening of the quick input focuses it anew", from: { open: "quick", focusKey: 3 }, type: "openQuick", after: { open: "quick", focusKey: 4 } },
    { name: "the list beside the quick input does not take the focus", from: { open: "quick" }, type: "toggleList", after: { open: "panel", panelFocus: false } },
    { name: "the list's button goes back to the quick input", from: { open: "panel" }, type: "toggleList", after: { open: "quick" } },
    { name: "the user's return ends a wake-up", from: { pet: away, wokeUp: true }, type: "petState", payload: startPetState, after: { wokeUp: false } },
    { name: "a new state while away keeps the wake-up", from: { pet: away, wokeUp: true }, type: "petState", payload: away, after: { wokeUp: true } },
    { name: "no wake-up while the user is here", from: {}, type: "wokeUp", payload: true, after: { wokeUp: false } },
    { name: "a hidden window is shown for no bubble", from: { shown: true, shownFor: 7 }, type: "hidden", after: { shown: false, shownFor: null } },
    {
      name: "a story's step takes its pose and facing and restarts the drawing",
      from: {},
      type: "stageFrame",
      payload: { step: nap.steps[0], story: nap, index: 0 },
      after: { stage: { step: nap.steps[0], story: nap, index: 0, run: 1, posture: "sit", heading: "left" } },
    },
    {
      name: "a step without a pose or facing stands facing the user",
      from: { stage: napping },
      type: "stageFrame",
      payload: { step: { act: "look", ms: 500 }, story: nap, index: 1 },
      after: { stage: { index: 1, run: 6, posture: "stand", heading: "front" } },
    },
    {
      name: "the end of a story keeps the pose and facing of its last step",
      from: { stage: napping },
      type: "stageFrame",
      payload: { step: null, story: null, index: -1 },
      after: { stage: { step: null, story: null, index: -1, run: 6, posture: "sit", heading: "left" } },
    },
    {
      name: "the browser stage keeps where it last moved to",
      from: {},
      type: "stagePreview",
      payload: { x: 40, y: -90, ms: 450, ease: "fall" },
      after: { stagePreview: { x: 40, y: -90, ms: 450, ease: "fall" } },
    },
  ];
  it.each(cases)("$name", ({ from, type, payload, after }) => {
    const store = createPetStore(start(from));
    (store.dispatch as (t: keyof PetActions, p?: unknown) => void)(type, payload);
    expect(store.get()).toMatchObject(after);
  });

  // What the robot's pointer reads when a gesture ends. Each row: the state, and
  // whether the robot is still, reacts to a gesture and watches a resting cursor.
  const onboarded = { reducedMotion: false, onboarded: true } as PetPageState["prefs"];
  const hiding = { ...onboarded, showOnlyWhenNeeded: true } as PetPageState["prefs"];
  const moments: Array<{ name: string; from: Partial<PetPageState>; still: boolean; reacts: boolean; watches: boolean }> = [
    { name: "an idle robot", from: { prefs: onboarded }, still: false, reacts: true, watches: true },
    { name: "before onboarding ends", from: {}, still: false, reacts: true, watches: false },
    { name: "an onboarding step shows", from: { prefs: onboarded, onboarding: 1 }, still: false, reacts: false, watches: false },
    { name: "a bubble shows", from: { prefs: onboarded, bubbles: [{ key: 1, text: "hi" }] }, still: false, reacts: false, watches: false },
    { name: "the menu is open", from: { prefs: onboarded, open: "menu" }, still: false, reacts: false, watches: false },
    { name: "a story runs", from: { prefs: onboarded, storyBusy: true }, still: false, reacts: true, watches: false },
    { name: "an activity plays", from: { prefs: onboarded, activity: "wave" }, still: false, reacts: true, watches: false },
    { name: "a focus runs", from: { prefs: onboarded, pet: { ...startPetState, focus: { endsAtMs: 1, minutes: 25 } } }, still: false, reacts: false, watches: false },
    { name: "asleep while the user is away", from: { prefs: onboarded, pet: away }, still: true, reacts: false, watches: false },
    { name: "woken while the user is away", from: { prefs: onboarded, pet: away, wokeUp: true }, still: false, reacts: true, watches: true },
    { name: "the page is hidden", from: { prefs: onboarded, docVisible: false }, still: true, reacts: false, watches: false },
    { name: "a window that hides itself is hidden", from: { prefs: hiding, shown: false }, still: true, reacts: false, watches: false },
    { name: "a window that hides itself is shown", from: { prefs: hiding, docVisible: false }, still: false, reacts: true, watches: true },
    { name: "the system reduces motion", from: { prefs: onboarded, osReducedMotion: true }, still: true, reacts: false, watches: false },
  ];
  it.each(moments)("the pointer's moment: $name", ({ from, still, reacts, watches }) => {
    const s = start(from);
    expect([stillIn(s, true), canReactIn(s, true), watchAllowedIn(s, true)]).toEqual([still, reacts, watches]);
  });

  it("gives each queued bubble a key of its own, by which it is dropped", () => {
    const store = createPetStore(start());
    const first = queueInStore(store, "queueBubble", { text: "one" });
    const second = queueInStore(store, "queueBubble", { text: "two" });
    expect(second).not.toBe(first);
    expect(store.get().bubbles.map((b) => b.key)).toEqual([first, second]);
    store.dispatch("dropBubble", first);
    expect(store.get().bubbles.map((b) => b.text)).toEqual(["two"]);
  });

  it("tells its readers of a change, and of nothing that changed nothing", () => {
    const store = createPetStore(start({ open: "menu" }));
    let told = 0;
    const off = store.subscribe(() => told++);
    store.dispatch("closePanel");
    expect(told).toBe(0);
    store.dispatch("closeMenu");
    expect(told).toBe(1);
    off();
    store.dispatch("showMenu", true);
    expect(told).toBe(1);
  });
});
