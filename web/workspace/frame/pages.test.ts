import { describe, expect, it } from "vitest";
import { pageFromHashText } from "./pages";

describe("page from the address", () => {
  it.each([
    ["#nudges", "breaks"],
    ["#work", "tasks"],
    ["#general", "general"],
    ["#privacy", "privacy"],
    ["#review", "review"],
    ["#contact", "contact"],
    ["#", "today"],
    ["", "today"],
    ["#nope", "today"],
    ["#General", "today"],
    ["#toString", "today"],
    ["#__proto__", "today"],
  ])("%s shows %s", (hash, page) => {
    expect(pageFromHashText(hash)).toBe(page);
  });
});
