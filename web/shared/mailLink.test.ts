import { describe, expect, it } from "vitest";
import { FEEDBACK_ADDRESS } from "./buildConfig";
import { feedbackLink, mailtoEncode } from "./mailLink";

describe("feedback link", () => {
  it("encodes as the native side does", () => {
    expect(mailtoEncode("a-._~Z9 +&\r\né")).toBe("a-._~Z9%20%2B%26%0D%0A%C3%A9");
    expect(feedbackLink("idea", "a b", "0.1.0")).toEqual({
      link: `mailto:${FEEDBACK_ADDRESS}?subject=Nilo%3A%20a%20feature%20idea&body=a%20b%0D%0A%0D%0A---%0D%0ANilo%200.1.0`,
    });
    expect(feedbackLink("other", "x\r\ny", "1.0.0")).toEqual(feedbackLink("other", "x\ny", "1.0.0"));
  });
  it.each([
    [" \n\t ", "Write a few words first"],
    ["a".repeat(1001), "That message is too long for an email link. Copy it instead"],
    ["é".repeat(700), "That message is too long for an email link. Copy it instead"],
  ])("refuses %#", (message, error) => {
    expect(feedbackLink("problem", message, "0.1.0")).toEqual({ error });
  });
  it("lets 1000 characters through", () => {
    expect("link" in feedbackLink("problem", "a".repeat(1000), "0.1.0")).toBe(true);
  });
});
