// @vitest-environment jsdom
// The pet page's entry: the document loads with nothing but the entry's own
// small module run; the page's start (theme, language, platform, then the
// view) begins once the document has loaded, and still begins.
import { afterEach, describe, expect, it, vi } from "vitest";

const startPage = vi.fn(() => Promise.resolve());
vi.mock("../shared/startPage", () => ({ startPage }));

afterEach(() => {
  vi.resetModules();
  startPage.mockClear();
  Reflect.deleteProperty(document, "readyState");
  document.body.className = "";
});

const settled = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

async function runEntry(readyState: DocumentReadyState) {
  Object.defineProperty(document, "readyState", { value: readyState, configurable: true });
  await import("./main");
  await settled();
}

describe("the pet page's entry", () => {
  it("starts the page only after the document's load, as the pet window", async () => {
    await runEntry("loading");
    expect(document.body.classList.contains("pet-window")).toBe(true);
    expect(startPage).not.toHaveBeenCalled();

    Object.defineProperty(document, "readyState", { value: "complete", configurable: true });
    window.dispatchEvent(new Event("load"));
    await vi.waitFor(() => expect(startPage).toHaveBeenCalledTimes(1));
    expect(startPage).toHaveBeenCalledWith("pet-window", expect.any(Function), { viewAfterLoad: true });
  });

  it("starts the page at once when the document has already loaded", async () => {
    await runEntry("complete");
    await vi.waitFor(() => expect(startPage).toHaveBeenCalledTimes(1));
  });
});
