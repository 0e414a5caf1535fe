import { describe, expect, it } from "vitest";
import { TextScanner } from "./TextScanner";

describe("TextScanner", () => {
  it("consumes the first match only, and nothing when it is rejected", () => {
    const sc = new TextScanner("Call Mom at 25 and at 5");
    expect(sc.take(/at (\d+)/, (m) => Number(m[1]) < 24)).toBeNull();
    expect(sc.working).toBe("call mom at 25 and at 5");
    expect(sc.take(/mom/)?.index).toBe(5);
    expect(sc.take(/mom/)).toBeNull();
    expect(sc.working).toBe("call     at 25 and at 5");
    expect(sc.remainder("Call Mom at 25 and at 5")).toBe("Call     at 25 and at 5");
  });

  it("answers the working copy when lower-casing changed the length", () => {
    const source = "İzmir at 5";
    const sc = new TextScanner(source);
    expect(sc.take(/at 5/)).not.toBeNull();
    expect(sc.remainder(source)).toBe(sc.working);
    expect(sc.remainder(source).trim()).toBe("i\u0307zmir");
  });
});
