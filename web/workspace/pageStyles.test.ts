// A page's stylesheet reaches only its own page: every rule sits under the
// page's root class. A class name that two pages share then cannot carry one
// page's looks into the other (a field width set for Reminders once pushed the
// Keyboard shortcuts page's buttons out of their card).
import { describe, expect, it } from "vitest";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const here = import.meta.dirname;

// Folder, its page's root class. The work folder holds what the work pages share, not a page.
const roots: Record<string, string> = {
  breaks: "breaks-page",
  daily: "daily-page",
  help: "help-page",
  hours: "hours-page",
  notes: "notes-page",
  reminders: "reminders-page",
  report: "report-page",
  tasks: "tasks-page",
};
const shared = new Set(["work"]);

/** The selectors of a stylesheet's rules, each part of a list on its own; keyframe steps left out. */
export function selectorsOf(css: string): string[] {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, "");
  const open: string[] = [];
  const found: string[] = [];
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === "{") {
      const head = text.slice(start, i).trim();
      if (!head.startsWith("@") && !open.some((h) => h.startsWith("@keyframes"))) found.push(...head.split(",").map((s) => s.trim()));
      open.push(head);
      start = i + 1;
    } else if (c === "}") {
      open.pop();
      start = i + 1;
    } else if (c === ";") start = i + 1;
  }
  return found;
}

const pageFolders = readdirSync(here, { withFileTypes: true })
  .filter((d) => d.isDirectory() && readdirSync(join(here, d.name)).some((f) => f.endsWith(".css")))
  .map((d) => d.name);

describe("page stylesheets", () => {
  it("every page folder with a stylesheet names its root class", () => {
    expect(pageFolders.filter((f) => !(f in roots) && !shared.has(f))).toEqual([]);
  });

  it.each(Object.entries(roots))("%s: every rule sits under .%s, which the page puts on its root", (folder, root) => {
    const files = readdirSync(join(here, folder));
    const outside = files
      .filter((f) => f.endsWith(".css"))
      .flatMap((f) => selectorsOf(readFileSync(join(here, folder, f), "utf8")).map((s) => `${f}: ${s}`))
      .filter((line) => !new RegExp(`: \\.${root}(?![\\w-])`).test(line));
    expect(outside).toEqual([]);
    const pages = files.filter((f) => f.endsWith(".tsx") && !f.includes(".test."));
    expect(pages.some((f) => new RegExp(`className=[{"\`][^>]*\\b${root}\\b`).test(readFileSync(join(here, folder, f), "utf8")))).toBe(true);
  });

  it("finds rules inside media queries and leaves keyframe steps alone", () => {
    const css = "/* a */ .a .b, .c { x: 1; } @media (max-width: 9px) { .d { y: 2; } } @keyframes k { from { z: 0; } 50% { z: 1; } }";
    expect(selectorsOf(css)).toEqual([".a .b", ".c", ".d"]);
  });
});
