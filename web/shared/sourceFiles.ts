// The front end's own source files, for the tests that read them (the command
// list and the import check). No page imports this.
import { readdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const webRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const skippedFolders = new Set(["node_modules", "dist", "e2e", "art", "public"]);

/** Every TypeScript file below the folder that ships, tests and benchmarks left out. */
export function sourceFiles(folder: string = webRoot): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return skippedFolders.has(entry.name) ? [] : sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !/\.(test|bench)\.tsx?$/.test(entry.name) ? [path] : [];
  });
}
