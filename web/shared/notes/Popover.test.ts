import { describe, expect, it } from "vitest";
import { placePopover } from "./Popover";

const viewport = { width: 800, height: 600 };
const trigger = (left: number, top: number) => ({ left, right: left + 30, top, bottom: top + 30 });

describe("placePopover", () => {
  it.each([
    ["below, right edges lined up", trigger(500, 100), { width: 200, height: 300 }, "end", { left: 310, top: 136, width: 220, maxHeight: 456, above: false }],
    ["below, left edges lined up", trigger(500, 100), { width: 250, height: 300 }, "start", { left: 500, top: 136, width: 250, maxHeight: 456, above: false }],
    ["kept 8 px inside on the right", trigger(700, 100), { width: 250, height: 100 }, "start", { left: 542 }],
    ["kept 8 px inside on the left", trigger(10, 100), { width: 220, height: 100 }, "end", { left: 8 }],
    ["above when it does not fit below and above is larger", trigger(300, 450), { width: 220, height: 300 }, "end", { above: true, maxHeight: 436, top: 144 }],
    ["below, shrunk, when above is no larger", trigger(300, 250), { width: 220, height: 400 }, "end", { above: false, maxHeight: 306 }],
  ] as const)("%s", (_, t, menu, align, expected) => {
    expect(placePopover(t, viewport, menu, align)).toMatchObject(expected);
  });

  it("a narrow window gives the menu its width less 16 px", () => {
    expect(placePopover(trigger(10, 10), { width: 200, height: 600 }, { width: 300, height: 50 }, "start")).toMatchObject({ width: 184, left: 8 });
  });
});
