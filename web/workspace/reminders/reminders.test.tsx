// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { setLanguage, type Reminder, type RepeatRule } from "../../shared";
import { ReminderForm } from "./ReminderForm";
import { dateInRange, editDue, nextFullHour, reminderLine, ruleFor, sortReminders } from "./reminderForm";

afterEach(cleanup);

const r = (id: string, patch: Partial<Reminder> = {}): Reminder => ({
  id,
  text: id,
  due: "2026-03-02T15:00",
  repeat: null,
  status: "active",
  nextDue: "2026-03-02T15:00",
  snoozedUntil: null,
  afterCall: false,
  ...patch,
});

describe("the new reminder's time", () => {
  it.each([
    [new Date(2026, 2, 5, 14, 20, 31, 400), "2026-03-05T15:00"],
    [new Date(2026, 2, 5, 23, 30), "2026-03-06T00:00"],
    [new Date(2026, 11, 31, 23, 59), "2027-01-01T00:00"],
    [new Date(2026, 2, 5, 9, 0), "2026-03-05T10:00"],
  ])("at %s is %s", (now, due) => {
    expect(nextFullHour(now)).toBe(due);
  });
});

describe("the date check", () => {
  it.each([
    ["2024-02-29", true],
    ["2023-02-29", false],
    ["2100-02-29", false],
    ["2000-02-29", true],
    ["2026-04-31", false],
    ["2026-12-31", true],
    ["2026-13-01", false],
    ["2026-00-10", false],
    ["1969-12-31", false],
    ["9999-12-31", true],
    ["2026-3-5", false],
  ])("%s is %s", (date, ok) => {
    expect(dateInRange(date)).toBe(ok);
  });
});

describe("ruleFor", () => {
  it.each<[Parameters<typeof ruleFor>[0], RepeatRule | null]>([
    ["none", null],
    ["daily", { freq: "daily" }],
    ["weekdays", { freq: "weekdays" }],
    // 5 March 2026 is a Thursday.
    ["weekly", { freq: "weekly", weekday: 4 }],
    ["monthly", { freq: "monthly", day: 5 }],
    ["interval", { freq: "interval", minutes: 90 }],
  ])("%s", (choice, rule) => {
    expect(ruleFor(choice, "2026-03-05T09:00", 90)).toEqual(rule);
  });
});

describe("the list", () => {
  it("sorts by effective time as text, those without a time first, keeping the order of equal ones", () => {
    const list = [
      r("later", { nextDue: "2026-03-03T09:00" }),
      r("snoozed", { nextDue: "2026-03-02T18:00", snoozedUntil: "2026-03-03T09:00" }),
      r("none1", { nextDue: null }),
      r("same1", { nextDue: "2026-03-02T16:00" }),
      r("none2", { nextDue: null }),
      r("same2", { snoozedUntil: "2026-03-02T16:00", nextDue: null }),
    ];
    expect(sortReminders(list).map((x) => x.id)).toEqual(["none1", "none2", "same1", "same2", "snoozed", "later"]);
  });

  it.each<[string, Partial<Reminder>, string]>([
    ["one-time", {}, "Today, 3:00 PM"],
    ["no time", { nextDue: null }, "Due now"],
    [
      "snoozed repeating",
      { due: "2026-03-02T18:00", repeat: { freq: "daily" }, nextDue: "2026-03-02T18:00", snoozedUntil: "2026-03-03T09:00" },
      "Today, 6:00 PM · Every day at 6:00 PM · snoozed",
    ],
    ["after a call", { afterCall: true, nextDue: "2026-03-02T17:00" }, "After your call · or 5:00 PM"],
  ])("a %s reminder's line", (_, patch, line) => {
    expect(reminderLine(r("x", patch), new Date(2026, 2, 2, 14, 20))).toBe(line);
  });

  it("an edit of a repeating reminder starts from its next time, never from its snooze", () => {
    const snoozed = r("x", { due: "2026-02-01T09:00", repeat: { freq: "daily" }, nextDue: "2026-03-03T09:00", snoozedUntil: "2026-03-02T14:30" });
    expect(editDue(snoozed)).toBe("2026-03-03T09:00");
    // A one-time reminder that already came keeps only its snooze.
    expect(editDue(r("y", { nextDue: null, snoozedUntil: "2026-03-02T14:30" }))).toBe("2026-03-02T14:30");
    expect(editDue(r("z", { nextDue: null }))).toBe("2026-03-02T15:00");
  });
});

type Saved = [string, string, RepeatRule | null];

function renderForm(due: string, onSave: (...a: Saved) => Promise<unknown>, repeat: RepeatRule | null = null) {
  render(<ReminderForm initial={{ text: "", due, repeat }} onSave={onSave} saveLabel="Add reminder" now={() => new Date(2026, 2, 5, 14, 20)} />);
  const text = screen.getByPlaceholderText("Call the doctor") as HTMLInputElement;
  const [date, time] = ["date", "time"].map((t) => document.querySelector(`input[type=${t}]`) as HTMLInputElement);
  return { text, date, time, save: screen.getByText("Add reminder") as HTMLButtonElement };
}

function chooseRepeat(label: RegExp | string) {
  fireEvent.click(screen.getByRole("combobox", { name: "Repeat" }));
  fireEvent.click(screen.getByRole("option", { name: label }));
}

describe("ReminderForm", () => {
  it.each([
    ["1969-12-31", "en", "Choose a date between the years 1970 and 9999."],
    ["0202-03-05", "en", "Choose a date between the years 1970 and 9999."],
    ["20000-03-05", "hinglish", "1970 aur 9999 ke beech ke saal ki date chuno."],
  ] as const)("refuses the date %s before sending, saying which dates can be used (%s)", async (date, language, sentence) => {
    try {
      const saved: Saved[] = [];
      const f = renderForm("2026-03-05T15:00", async (...a) => void saved.push(a));
      act(() => setLanguage(language));
      fireEvent.change(f.text, { target: { value: "Pay the rent" } });
      fireEvent.change(f.date, { target: { value: date } });
      expect(f.date.value).toBe(date);
      expect(f.save.disabled).toBe(true);
      expect(screen.getByRole("alert").textContent).toBe(sentence);
      expect(f.date.getAttribute("aria-invalid")).toBe("true");
      await act(async () => {
        fireEvent.submit(f.save.closest("form")!);
      });
      expect(saved).toEqual([]);
      fireEvent.change(f.date, { target: { value: "9999-12-31" } });
      expect(screen.queryByRole("alert")).toBeNull();
      expect(f.save.disabled).toBe(false);
    } finally {
      setLanguage("en");
    }
  });

  it("starts from the given time and saves only with a text", async () => {
    const saved: Saved[] = [];
    const f = renderForm("2026-03-05T15:00", async (...a) => void saved.push(a));
    expect([f.date.value, f.time.value]).toEqual(["2026-03-05", "15:00"]);
    expect(f.save.disabled).toBe(true);
    fireEvent.change(f.text, { target: { value: "   " } });
    expect(f.save.disabled).toBe(true);
    fireEvent.change(f.text, { target: { value: "  Call mom " } });
    await act(async () => {
      fireEvent.click(f.save);
    });
    expect(saved).toEqual([["Call mom", "2026-03-05T15:00", null]]);
  });

  it("weekly takes the chosen date's weekday, also after the date changes", async () => {
    const saved: Saved[] = [];
    const f = renderForm("2026-03-05T15:00", async (...a) => void saved.push(a));
    fireEvent.change(f.text, { target: { value: "Team call" } });
    chooseRepeat("Every Thursday at 3:00 PM");
    fireEvent.change(f.date, { target: { value: "2026-03-06" } });
    await act(async () => {
      fireEvent.click(f.save);
    });
    expect(saved).toEqual([["Team call", "2026-03-06T15:00", { freq: "weekly", weekday: 5 }]]);
  });

  it("a custom interval starts at an hour with the break-hours note; two days send 2880 and drop the note", async () => {
    const saved: Saved[] = [];
    const f = renderForm("2026-03-05T15:00", async (...a) => void saved.push(a));
    fireEvent.change(f.text, { target: { value: "Water" } });
    chooseRepeat("Custom interval…");
    const every = screen.getByRole("textbox", { name: "Repeat every" }) as HTMLInputElement;
    expect(every.value).toBe("1");
    expect(screen.getByText(/First one: Today, 3:00 PM\. Repeats under a day pause outside your break hours\./)).toBeTruthy();
    fireEvent.change(screen.getByRole("combobox", { name: "Repeat every: unit" }), { target: { value: "days" } });
    fireEvent.change(every, { target: { value: "2" } });
    fireEvent.blur(every);
    expect(screen.queryByText(/Repeats under a day/)).toBeNull();
    await act(async () => {
      fireEvent.click(f.save);
    });
    expect(saved).toEqual([["Water", "2026-03-05T15:00", { freq: "interval", minutes: 2880 }]]);
  });

  it("a second submit while the save runs is ignored", async () => {
    let calls = 0;
    let finish: () => void = () => undefined;
    const f = renderForm("2026-03-05T15:00", () => {
      calls++;
      return new Promise<void>((done) => (finish = done));
    });
    fireEvent.change(f.text, { target: { value: "Call mom" } });
    const form = f.text.closest("form")!;
    await act(async () => {
      fireEvent.submit(form);
      fireEvent.submit(form);
    });
    expect(calls).toBe(1);
    await act(async () => finish());
    await act(async () => {
      fireEvent.submit(form);
    });
    expect(calls).toBe(2);
  });
});
