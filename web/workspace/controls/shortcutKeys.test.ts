import { describe, expect, it } from "vitest";
import { captureCombination, hasDuplicate, keyName } from "./shortcutKeys";

const press = (code: string, mods = "") => ({
  code,
  ctrlKey: mods.includes("c"),
  altKey: mods.includes("a"),
  shiftKey: mods.includes("s"),
  metaKey: mods.includes("m"),
});

describe("key capture", () => {
  it.each([
    ["KeyD", "ca", "Ctrl+Alt+D"],
    ["Space", "cs", "Ctrl+Shift+Space"],
    ["Digit1", "c", "Ctrl+1"],
    ["F12", "a", "Alt+F12"],
    ["KeyA", "as", "Alt+Shift+A"],
    ["KeyA", "s", null],
    ["KeyA", "cm", null],
    ["KeyA", "cas", null],
    ["ControlLeft", "c", null],
    ["F13", "c", null],
    ["Numpad1", "c", null],
    ["Minus", "ca", null],
  ])("%s with %j gives %j", (code, mods, want) => {
    expect(captureCombination(press(code, mods))).toBe(want);
  });

  it("reads the physical key, not the typed character", () => {
    // On an AZERTY keyboard the top row's first key types "&"; its code is still Digit1.
    expect(keyName("Digit1")).toBe("1");
    expect(keyName("KeyQ")).toBe("Q");
  });
});

describe("duplicate test", () => {
  it.each([
    ["Ctrl+Shift+Space", { today: "Ctrl+Alt+D", tasks: "Ctrl+Alt+T" }, false],
    ["Ctrl+Shift+Space", { today: "Ctrl+Alt+T", tasks: "Ctrl+Alt+T" }, true],
    ["Ctrl+Alt+D", { today: "alt+control+d" }, true],
    ["", { today: "", tasks: "" }, false],
    ["Ctrl+Shift+Space", { notes: "ctrl+space+shift" }, true],
  ])("%j with %j: %j", (quickAdd, navigation, want) => {
    expect(hasDuplicate(quickAdd, navigation)).toBe(want);
  });
});
