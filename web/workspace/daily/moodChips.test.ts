import { afterEach, describe, expect, it } from "vitest";
import { setLanguage, translate } from "../../shared";
import { pressMood, selectedMood } from "./moodChips";

afterEach(() => setLanguage("en"));

describe("mood chips", () => {
  it.each([
    ["", "Great day", "Great day. "],
    ["Great day. ", "Tough day", "Tough day. "],
    ["Tough day. ", "Tough day", ""],
    ["Great day. Shipped the beta", "Great day", "Shipped the beta"],
    ["Great day. Shipped the beta", "Steady day", "Steady day. Shipped the beta"],
    ["Shipped the beta", "Steady day", "Steady day. Shipped the beta"],
    // Without the full stop the words are the user's own, not a chip.
    ["Great day for a walk", "Great day", "Great day. Great day for a walk"],
  ] as const)("%j pressing %s gives %j", (reflection, chip, after) => {
    expect(pressMood(reflection, chip)).toBe(after);
  });

  it("knows a chip written in the other language", () => {
    const hinglish = `${translate("Tough day", null, "hinglish")}.`;
    expect(hinglish).not.toBe("Tough day.");
    expect(selectedMood(`${hinglish} thak gaya`)?.chip).toBe("Tough day");
    expect(pressMood(`${hinglish} thak gaya`, "Tough day")).toBe("thak gaya");
    setLanguage("hinglish");
    expect(pressMood("Great day. ok", "Steady day")).toBe(`${translate("Steady day")}. ok`);
  });
});
