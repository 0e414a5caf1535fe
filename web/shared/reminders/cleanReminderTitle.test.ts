import { describe, expect, it } from "vitest";
import { cleanReminderTitle } from "./cleanReminderTitle";

describe("cleanReminderTitle", () => {
  it("drops the wrapping of a request in English and Hinglish", () => {
    const rows: Array<[string, string]> = [
      ["please remind me to call mom", "Call mom"],
      ["Can you remind me about the invoice !", "The invoice!"],
      ["set a reminder: water plants", "Water plants"],
      ["reminder - stand up", "Stand up"],
      ["reminders list", "Reminders list"],
      ["don't forget to buy milk .", "Buy milk"],
      ["remember to   send   the report", "Send the report"],
      ["mujhe yaad dilana ki doodh lana hai", "Doodh lana hai"],
      ["yaad dilaiye ki bill bharna", "Bill bharna"],
      ["doodh lana yaad dilana", "Doodh lana"],
      ["call mom pls remind me", "Call mom"],
      ["  — call the bank , please", "Call the bank"],
      ["at the bank", "The bank"],
      ["mom ko phone karna ko", "Mom ko phone karna"],
      ["plz", "Plz"],
      [" , ; ", ""],
      ["iPhone charge karna", "IPhone charge karna"],
    ];
    for (const [text, want] of rows) expect(cleanReminderTitle(text), text).toBe(want);
  });
});
