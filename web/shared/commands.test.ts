// Every command a page can send must be one the native side registers, or be
// waiting for its feature in pendingCommands.ts. The native list comes from the
// harness (`{"commands":true}`); scripts/test.sh names it in NILORA_HARNESS after
// the native build. Without that variable the harness of a local build is used
// when there is one.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { pendingCommands } from "./pendingCommands";
import { sourceFiles, webRoot } from "./sourceFiles";

const pending: readonly string[] = pendingCommands;
const harnessPath = process.env.NILORA_HARNESS ?? resolve(webRoot, "../build/nilora-harness");
const haveHarness = process.env.NILORA_HARNESS !== undefined || existsSync(harnessPath);

/** Every command name a page sends, through the client's table or straight through `invokeCommand`. */
function pageCommands(): string[] {
  const names = new Set<string>();
  for (const file of sourceFiles(webRoot)) {
    for (const match of readFileSync(file, "utf8").matchAll(/\b(?:call|invokeCommand)(?:<[^>()]*>)?\(\s*"([a-z0-9_]+)"/g)) {
      names.add(match[1]);
    }
  }
  return [...names].sort();
}

function nativeCommands(): string[] {
  const dataDir = mkdtempSync(join(tmpdir(), "nilora-commands-"));
  try {
    const run = spawnSync(harnessPath, ["--data-dir", dataDir], {
      input: '{"commands":true}\n',
      encoding: "utf8",
      timeout: 60_000,
    });
    if (run.error) throw run.error;
    const answer = JSON.parse(run.stdout.split("\n")[0]) as { ok?: unknown };
    if (!Array.isArray(answer.ok)) throw new Error(`the harness answered ${run.stdout} ${run.stderr}`);
    return answer.ok.map(String).sort();
  } finally {
    rmSync(dataDir, { recursive: true, force: true });
  }
}

describe("page commands", () => {
  const sent = pageCommands();

  it("are found in the client's table", () => {
    // A reading that finds nothing would let every later check pass.
    expect(sent).toContain("prefs_get");
    expect(sent).toContain("counter_bump");
    expect(sent.length).toBeGreaterThan(50);
  });

  it("list only commands a page sends as waiting, each once", () => {
    expect(pending.filter((name) => !sent.includes(name)), "waiting commands no page sends").toEqual([]);
    expect(new Set(pending).size).toBe(pending.length);
  });

  describe.skipIf(!haveHarness)("against the native side", () => {
    let registered: string[] = [];
    beforeAll(() => {
      registered = nativeCommands();
    });

    it("are all registered natively or waiting for their feature", () => {
      const missing = sent.filter((name) => !registered.includes(name) && !pending.includes(name));
      expect(missing, "page commands the native side does not register").toEqual([]);
    });

    it("leave the waiting list once they are registered", () => {
      const landed = pending.filter((name) => registered.includes(name));
      expect(landed, "registered natively: remove them from pendingCommands.ts").toEqual([]);
    });
  });
});
