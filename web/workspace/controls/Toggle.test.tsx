// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { ErrorRow } from "./ErrorRow";
import { Toggle } from "./Toggle";

afterEach(cleanup);

describe("Toggle", () => {
  it.each([
    { checked: true, word: "On", asks: false },
    { checked: false, word: "Off", asks: true },
  ])("given $checked it shows $word and a click asks for $asks without changing itself", ({ checked, word, asks }) => {
    const onChange = vi.fn();
    const { container } = render(<Toggle id="t" checked={checked} onChange={onChange} />);
    const control = screen.getByRole("switch");
    expect(container.textContent).toContain(word);
    fireEvent.click(control);
    expect(onChange).toHaveBeenCalledWith(asks);
    expect(control.getAttribute("aria-checked")).toBe(String(checked));
    expect(control.classList.contains("is-on")).toBe(checked);
  });
});

describe("ErrorRow", () => {
  it("draws nothing without an error, and retries on request", () => {
    const retry = vi.fn();
    const { container, rerender } = render(<ErrorRow error={null} retry={retry} />);
    expect(container.innerHTML).toBe("");
    rerender(<ErrorRow error="database is busy after an earlier crash" retry={retry} />);
    expect(screen.getByRole("alert").textContent).toContain("database is busy after an earlier crash");
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(retry).toHaveBeenCalledOnce();
  });
});
