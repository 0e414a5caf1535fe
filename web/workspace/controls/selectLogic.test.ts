import { describe, expect, it } from "vitest";
import { placeList, typeAhead, typeAheadPending, type TypeAhead } from "./selectLogic";

const sizes = ["Small", "Medium", "Large"];

describe("type-ahead", () => {
  // Each case types its keys at the given times, starting from `current`.
  const cases: Array<{ name: string; labels: string[]; current: number; keys: Array<[string, number]>; want: number | null }> = [
    { name: "a letter finds the next label with that initial", labels: sizes, current: 1, keys: [["l", 0]], want: 2 },
    { name: "the same letter twice stays on the only match", labels: sizes, current: 1, keys: [["s", 0], ["s", 300]], want: 0 },
    { name: "two letters search the whole text from the current option", labels: sizes, current: 1, keys: [["m", 0], ["e", 300]], want: 1 },
    { name: "a repeated letter cycles through its labels", labels: ["Apple", "Avocado", "Banana", "Apricot"], current: 0, keys: [["a", 0], ["a", 100], ["a", 200]], want: 0 },
    { name: "a pause of 700 ms starts a new text", labels: ["Mango", "Melon", "Lime"], current: -1, keys: [["m", 0], ["l", 700]], want: 2 },
    { name: "keys within 700 ms join", labels: ["Mango", "Melon", "Lime"], current: -1, keys: [["m", 0], ["e", 699]], want: 1 },
    { name: "upper-case keys match like lower-case ones", labels: sizes, current: 0, keys: [["L", 0]], want: 2 },
    { name: "no match leaves nothing to activate", labels: sizes, current: 1, keys: [["x", 0]], want: null },
    { name: "nothing selected starts at the first option", labels: sizes, current: -1, keys: [["s", 0]], want: 0 },
  ];
  it.each(cases)("$name", ({ labels, current, keys, want }) => {
    let state: TypeAhead | null = null;
    let match: number | null = null;
    let at = current;
    for (const [key, time] of keys) {
      const result = typeAhead(labels, at, state, key, time);
      state = result.state;
      match = result.match;
      if (match !== null) at = match;
    }
    expect(match).toBe(want);
  });

  it("counts text as pending only within 700 ms", () => {
    expect(typeAheadPending({ text: "m", at: 1000 }, 1699)).toBe(true);
    expect(typeAheadPending({ text: "m", at: 1000 }, 1700)).toBe(false);
    expect(typeAheadPending(null, 0)).toBe(false);
  });
});

describe("list placement", () => {
  const view = { width: 800, height: 600 };
  const cases = [
    {
      name: "opens below with room to spare, 6 px under the control",
      control: { left: 100, top: 100, bottom: 136, width: 150 },
      view,
      height: 120,
      descriptions: false,
      want: { above: false, top: 142, width: 176, left: 100, maxHeight: 280 },
    },
    {
      name: "opens above near the bottom of a short window",
      control: { left: 100, top: 300, bottom: 336, width: 200 },
      view: { width: 800, height: 400 },
      height: 200,
      descriptions: false,
      want: { above: true, top: 94, width: 200, left: 100, maxHeight: 280 },
    },
    {
      name: "stays below when the room above is no larger",
      control: { left: 100, top: 40, bottom: 76, width: 200 },
      view: { width: 800, height: 160 },
      height: 200,
      descriptions: false,
      want: { above: false, top: 82, maxHeight: 70 },
    },
    {
      name: "above, it never comes closer than 8 px to the window top",
      control: { left: 10, top: 150, bottom: 186, width: 200 },
      view: { width: 800, height: 200 },
      height: 400,
      descriptions: false,
      want: { above: true, top: 8, maxHeight: 136 },
    },
    {
      name: "is never wider than the window minus 16 px",
      control: { left: 0, top: 10, bottom: 46, width: 200 },
      view: { width: 250, height: 600 },
      height: 100,
      descriptions: true,
      want: { width: 234, left: 8 },
    },
    {
      name: "descriptions make it 288 px wide, kept inside the right edge",
      control: { left: 700, top: 10, bottom: 46, width: 90 },
      view,
      height: 100,
      descriptions: true,
      want: { width: 288, left: 504 },
    },
  ];
  it.each(cases)("$name", ({ control, view, height, descriptions, want }) => {
    expect(placeList(control, view, height, descriptions)).toMatchObject(want);
  });
});
