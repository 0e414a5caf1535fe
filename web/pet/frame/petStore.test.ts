import { describe, expect, it } from "vitest";
import { startPetState } from "../../shared";
import { createPetStore, initialPetState, queueInStore, type PetActions, type PetPageState } from "./petStore";

const start = (over: Partial<PetPageState> = {}) => ({ ...initialPetState(true, false, 0), ...over });
const away = { ...startPetState, away: true };

describe("the pet page's store", () => {
  // Each row: the state before, one action, and what must hold after.
  const cases: Array<{ name: string; from: Partial<PetPageState>; type: keyof PetActions; payload?: unknown; after: Partial<PetPageState> }> = [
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
  ];
  it.each(cases)("$name", ({ from, type, payload, after }) => {
    const store = createPetStore(start(from));
    (store.dispatch as (t: keyof PetActions, p?: unknown) => void)(type, payload);
    expect(store.get()).toMatchObject(after);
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
