// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { Select } from "./Select";

const options = [
  { value: "96", label: "Small" },
  { value: "128", label: "Medium" },
  { value: "160", label: "Large" },
];

function setup(value = "128") {
  const onChange = vi.fn();
  render(<Select id="size" label="Nilo size" value={value} options={options} onChange={onChange} />);
  const control = screen.getByRole("combobox");
  const activeLabel = () => {
    const id = control.getAttribute("aria-activedescendant");
    return id ? document.getElementById(id)?.textContent : null;
  };
  return { control, onChange, activeLabel, key: (key: string) => fireEvent.keyDown(control, { key }) };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["performance", "setTimeout", "clearTimeout", "Date"] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("Select", () => {
  it("shows the selected label, or Choose… when no option matches", () => {
    setup();
    expect(screen.getByRole("combobox").textContent).toContain("Medium");
    cleanup();
    setup("200");
    expect(screen.getByRole("combobox").textContent).toContain("Choose…");
  });

  it("type-ahead opens the list on the matching option and cycles on a repeated letter", () => {
    const { control, key, activeLabel } = setup();
    key("l");
    expect(control.getAttribute("aria-expanded")).toBe("true");
    expect(activeLabel()).toBe("Large");
    vi.advanceTimersByTime(800);
    key("s");
    vi.advanceTimersByTime(300);
    key("s");
    expect(activeLabel()).toBe("Small");
    vi.advanceTimersByTime(800);
    key("m");
    vi.advanceTimersByTime(300);
    key("e");
    expect(activeLabel()).toBe("Medium");
  });

  it("arrow keys move within the ends and Enter chooses", () => {
    const { control, key, activeLabel, onChange } = setup();
    key("ArrowDown");
    expect(activeLabel()).toBe("Medium");
    key("ArrowDown");
    key("ArrowDown");
    expect(activeLabel()).toBe("Large");
    key("Home");
    expect(activeLabel()).toBe("Small");
    key("Enter");
    expect(onChange).toHaveBeenCalledWith("96");
    expect(control.getAttribute("aria-expanded")).toBe("false");
  });

  it("choosing the selected option again reports nothing", () => {
    const { key, onChange } = setup();
    key("Enter");
    key("Enter");
    expect(onChange).not.toHaveBeenCalled();
  });

  it("Space after type-ahead belongs to the text; later it chooses", () => {
    const labels = [
      { value: "a", label: "New York" },
      { value: "b", label: "New Delhi" },
      { value: "c", label: "Newark" },
    ];
    const onChange = vi.fn();
    render(<Select id="city" value="c" options={labels} onChange={onChange} />);
    const control = screen.getByRole("combobox");
    for (const key of ["n", "e", "w", " ", "d"]) {
      fireEvent.keyDown(control, { key });
      vi.advanceTimersByTime(100);
    }
    vi.advanceTimersByTime(800);
    fireEvent.keyDown(control, { key: " " });
    expect(onChange).toHaveBeenCalledWith("b");
  });

  it("Escape closes an open list without reaching the page", () => {
    const pageKeys = vi.fn();
    document.addEventListener("keydown", pageKeys);
    const { control, key } = setup();
    key("ArrowDown");
    key("Escape");
    expect(control.getAttribute("aria-expanded")).toBe("false");
    expect(pageKeys).not.toHaveBeenCalledWith(expect.objectContaining({ key: "Escape" }));
    key("Escape");
    expect(pageKeys).toHaveBeenCalledWith(expect.objectContaining({ key: "Escape" }));
    document.removeEventListener("keydown", pageKeys);
  });

  it("a click on an option chooses it; a press outside closes the list", () => {
    function Harness() {
      const [value, setValue] = useState("128");
      return <Select id="size" value={value} options={options} onChange={setValue} />;
    }
    render(<Harness />);
    const control = screen.getByRole("combobox");
    fireEvent.click(control);
    fireEvent.click(screen.getByRole("option", { name: "Large" }));
    expect(control.textContent).toContain("Large");
    fireEvent.click(control);
    expect(screen.getByRole("listbox")).toBeTruthy();
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("is disabled without options", () => {
    render(<Select id="empty" value="" options={[]} onChange={() => {}} />);
    expect((screen.getByRole("combobox") as HTMLButtonElement).disabled).toBe(true);
  });
});
