// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QuickInput } from "./QuickInput";

afterEach(cleanup);

function openInput() {
  const onClose = vi.fn();
  const onSubmit = vi.fn();
  render(
    <QuickInput
      value="walk at 5"
      onChange={() => undefined}
      onSubmit={onSubmit}
      onFocusChange={() => undefined}
      onToggleList={() => undefined}
      listOpen={false}
      onClose={onClose}
      preview={null}
      done={false}
    />,
  );
  return { onClose, onSubmit };
}

describe("QuickInput", () => {
  it.each(["Add a reminder", "Show today's list", "Close input"])("Escape from %s closes the input", (name) => {
    const { onClose, onSubmit } = openInput();
    const target = screen.getByLabelText(name);
    target.focus();
    fireEvent.keyDown(target, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onSubmit).not.toHaveBeenCalled();
    expect(document.activeElement).not.toBe(target);
  });
});
