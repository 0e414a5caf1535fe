// The front end's modules import one another without a circle: a circle through
// the command client once made the preview backend depend on the client that
// loads it. Type-only imports are left out, as they vanish from the build.
import { existsSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { expect, it } from "vitest";
import { sourceFiles, webRoot } from "./sourceFiles";

function resolveImport(from: string, target: string): string | null {
  if (!target.startsWith(".")) return null;
  const base = resolve(dirname(from), target);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")]) {
    if (/\.tsx?$/.test(candidate) && existsSync(candidate)) return candidate;
  }
  return null;
}

function runtimeImports(file: string): string[] {
  const text = readFileSync(file, "utf8");
  const targets = [
    ...[...text.matchAll(/^\s*(?:import|export)\s+(?!type\b)[^;]*?\bfrom\s+"([^"]+)"/gms)].map((m) => m[1]),
    ...[...text.matchAll(/^\s*import\s+"([^"]+)"/gm)].map((m) => m[1]),
    ...[...text.matchAll(/\bimport\(\s*"([^"]+)"\s*\)/g)].map((m) => m[1]),
  ];
  return targets.map((target) => resolveImport(file, target)).filter((path): path is string => path !== null);
}

function findCircle(graph: Map<string, string[]>): string[] | null {
  const state = new Map<string, "open" | "done">();
  const path: string[] = [];
  const visit = (node: string): string[] | null => {
    state.set(node, "open");
    path.push(node);
    for (const next of graph.get(node) ?? []) {
      if (state.get(next) === "open") return [...path.slice(path.indexOf(next)), next];
      if (!state.has(next)) {
        const circle = visit(next);
        if (circle) return circle;
      }
    }
    path.pop();
    state.set(node, "done");
    return null;
  };
  for (const node of graph.keys()) {
    if (state.has(node)) continue;
    const circle = visit(node);
    if (circle) return circle;
  }
  return null;
}

it("no module reaches itself through its own imports", () => {
  const files = sourceFiles(webRoot);
  const graph = new Map(files.map((file) => [file, runtimeImports(file)]));
  // A reading that finds no edges would let the check pass.
  expect(graph.get(join(webRoot, "shared/api.ts"))).toContain(join(webRoot, "shared/preview/backend.ts"));
  const circle = findCircle(graph);
  expect(circle ? circle.map((file) => relative(webRoot, file)).join(" -> ") : "no circle").toBe("no circle");
});
