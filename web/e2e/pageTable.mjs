// The workspace's own page table, loaded from its source so the browser tests
// walk exactly the pages the workspace knows, a new page included.
import { readFileSync } from "node:fs";
import ts from "typescript";

const source = readFileSync(new URL("../workspace/frame/pages.ts", import.meta.url), "utf8");
const { outputText } = ts.transpileModule(source, { compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 } });
const table = await import(`data:text/javascript;base64,${Buffer.from(outputText).toString("base64")}`);

/** Every page id: the workspace pages, the support pages and the settings sections. */
export const pageIds = [...table.workspacePages, ...table.supportPages, ...table.settingsSections].map((p) => p.id);
if (pageIds.length === 0) throw new Error("The workspace's page table lists no page");
