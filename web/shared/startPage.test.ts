// @vitest-environment jsdom
// A page's start: its first calls go out at once, its view (React's DOM
// renderer and the components) is fetched only after the document's load,
// which the program waits for, and nothing is drawn before both are there.
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import { webRoot } from "./sourceFiles";

const calls: string[] = [];
const answers = new Map<string, () => void>();
const asked = (name: string) =>
  new Promise<void>((done) => {
    calls.push(name);
    answers.set(name, done);
  });
vi.mock("./appearance", () => ({
  startAppearanceSync: () => calls.push("theme"),
  startLanguageSync: () => asked("language"),
}));
vi.mock("./platform", () => ({ loadPlatform: () => asked("platform") }));

const { startPage } = await import("./startPage");
const settle = () => new Promise((r) => setTimeout(r, 0));

let readyState: DocumentReadyState = "complete";
Object.defineProperty(document, "readyState", { configurable: true, get: () => readyState });

afterEach(() => {
  calls.length = 0;
  answers.clear();
  readyState = "complete";
  document.body.className = "";
  document.body.innerHTML = "";
});

describe("a page's start", () => {
  it("asks its first questions at once, fetches the pet's view after the load, and draws once both are there", async () => {
    readyState = "interactive";
    document.body.innerHTML = `<div id="root"></div>`;
    const shown: Element[] = [];
    const view = vi.fn(async () => {
      calls.push("view");
      return { showPage: (element: HTMLElement) => shown.push(element) };
    });
    const started = startPage("pet-window", view, { viewAfterLoad: true });
    await settle();
    expect(calls).toEqual(["theme", "language", "platform"]);
    expect(document.body.classList.contains("pet-window")).toBe(true);

    readyState = "complete";
    window.dispatchEvent(new Event("load"));
    await settle();
    expect(calls).toEqual(["theme", "language", "platform", "view"]);
    answers.get("language")?.();
    await settle();
    expect(shown).toEqual([]);
    answers.get("platform")?.();
    await started;
    expect(shown).toEqual([document.getElementById("root")]);
  });

  it.each([
    ["a page whose load nothing waits for, still loading", "loading", {}],
    ["the pet page, already loaded", "complete", { viewAfterLoad: true }],
  ] as const)("fetches the view beside its first questions: %s", async (_, state, start) => {
    readyState = state;
    document.body.innerHTML = `<div id="root"></div>`;
    const view = vi.fn(async () => ({ showPage: () => undefined }));
    const started = startPage("sticky-window", view, start);
    expect(view).toHaveBeenCalledTimes(state === "loading" ? 1 : 0);
    await settle();
    expect(view).toHaveBeenCalledTimes(1);
    expect(calls).toEqual(["theme", "language", "platform"]);
    answers.get("language")?.();
    answers.get("platform")?.();
    await started;
  });
});

// What a page's start script and the modules it imports (not those it loads
// later) bring: compiled before the page's load.
function startImports(file: string, seen = new Set<string>()): Set<string> {
  if (seen.has(file)) return seen;
  seen.add(file);
  const text = readFileSync(file, "utf8");
  for (const m of text.matchAll(/^\s*(?:import|export)\s+(?!type\b)(?:[^;]*?\bfrom\s+)?"([^"]+)"/gms)) {
    const target = m[1];
    if (!target.startsWith(".")) {
      seen.add(target);
      continue;
    }
    const base = resolve(dirname(file), target);
    const found = [`${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")].find((f) => {
      try {
        readFileSync(f);
        return true;
      } catch {
        return false;
      }
    });
    if (found) startImports(found, seen);
  }
  return seen;
}

describe("what each page compiles before its load", () => {
  it.each(["pet/main.tsx", "sticky/main.tsx", "workspace/main.tsx"])("%s leaves React's DOM renderer and the page's components to its view", (main) => {
    const before = startImports(join(webRoot, main));
    expect([...before].filter((m) => m.startsWith("react-dom"))).toEqual([]);
    expect([...before].filter((m) => /\/(frame|panels|quick|robot\/Character|StickyApp)/.test(m))).toEqual([]);
  });
});
