// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";

const fake = vi.hoisted(() => ({
  calls: [] as unknown[][],
  check: (): Promise<unknown> => Promise.resolve({ status: "newer", version: "0.2.0" }),
}));

vi.mock("../../shared", async (original) => ({
  ...(await original<typeof import("../../shared")>()),
  api: {
    updateCheckNow: () => fake.check(),
    updateOpen: () => {
      fake.calls.push(["updateOpen"]);
      return Promise.resolve(null);
    },
    feedbackOpenEmail: (kind: string, message: string) => {
      fake.calls.push(["feedbackOpenEmail", kind, message]);
      return Promise.resolve(null);
    },
  },
}));

import { UpdatePanel } from "./AboutPage";
import { ContactPage } from "./ContactPage";

afterEach(() => {
  cleanup();
  fake.calls = [];
});

describe("update panel", () => {
  it("offers the download after a newer result and drops it after a failed check", async () => {
    render(<UpdatePanel />);
    await act(async () => fireEvent.click(screen.getByText("Check for updates")));
    expect(screen.getByText("Nilo 0.2.0 is ready.")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByText("Download Nilo 0.2.0")));
    expect(fake.calls).toEqual([["updateOpen"]]);
    fake.check = () => Promise.reject("offline");
    await act(async () => fireEvent.click(screen.getByText("Check for updates")));
    expect(screen.getByText("Couldn’t check. Are you online?")).toBeTruthy();
    expect(screen.queryByText("Download Nilo 0.2.0")).toBeNull();
  });
});

describe("contact page", () => {
  it("keeps the unsent message and sends the kind with the untrimmed text", async () => {
    const notify = vi.fn();
    const first = render(<ContactPage notify={notify} fail={() => undefined} />);
    const send = () => screen.getByText("Open email").closest("button") as HTMLButtonElement;
    expect(send().disabled).toBe(true);
    fireEvent.click(screen.getByRole("radio", { name: /Feature idea/ }));
    fireEvent.change(screen.getByLabelText("Your message"), { target: { value: " hi \n" } });
    expect(screen.getByText("5 / 1000")).toBeTruthy();
    first.unmount();

    render(<ContactPage notify={notify} fail={() => undefined} />);
    expect((screen.getByLabelText("Your message") as HTMLTextAreaElement).value).toBe(" hi \n");
    expect(screen.getByRole("radio", { name: /Feature idea/ }).getAttribute("aria-checked")).toBe("true");
    expect(screen.getByPlaceholderText("What would you like Nilo to do?")).toBeTruthy();
    await act(async () => fireEvent.click(send()));
    expect(fake.calls).toEqual([["feedbackOpenEmail", "idea", " hi \n"]]);
    expect(notify).toHaveBeenCalledWith({ text: "Your email app is open. Press Send there." });
  });
});
