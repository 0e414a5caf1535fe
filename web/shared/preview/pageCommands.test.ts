// @vitest-environment jsdom
// One table of calls the settings pages make, with the native side's answers:
// the preview backend must give the same, and so must nilora-harness when it is
// built (scripts/test.sh names it in NILORA_HARNESS), so the two cannot drift.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { afterEach, describe, expect, it, vi } from "vitest";

// The harness runs at UTC offset 0; the preview reads the local clock.
process.env.TZ = "UTC";

type Step =
  | { call: string; args?: Record<string, unknown>; ok?: unknown; okIncludes?: Record<string, unknown>; error?: string }
  | { tick: true }
  | { advance: number };
type Table = { now: string; cases: Array<{ name: string; steps: Step[] }> };

const table: Table = JSON.parse(readFileSync(resolve(import.meta.dirname, "cases", "settings-pages.json"), "utf8"));
const harnessPath = process.env.NILORA_HARNESS ?? resolve(import.meta.dirname, "../../../build/nilora-harness");
const haveHarness = existsSync(harnessPath);

type Answer = { ok: unknown } | { error: string };
type Runner = {
  call(name: string, args: Record<string, unknown>): Promise<Answer>;
  tick(): Promise<void>;
  advance(seconds: number): Promise<void>;
};

/** "$name" texts take the value first found in their place, and stand for it afterwards. */
function bind(expected: unknown, actual: unknown, names: Map<string, unknown>): unknown {
  if (typeof expected === "string" && /^\$\w+$/.test(expected)) {
    if (!names.has(expected)) names.set(expected, actual);
    return names.get(expected);
  }
  if (Array.isArray(expected)) return expected.map((e, i) => bind(e, Array.isArray(actual) ? actual[i] : undefined, names));
  if (expected && typeof expected === "object") {
    const a = (actual && typeof actual === "object" ? actual : {}) as Record<string, unknown>;
    return Object.fromEntries(Object.entries(expected).map(([k, v]) => [k, bind(v, a[k], names)]));
  }
  return expected;
}

async function runCase(steps: Step[], runner: Runner): Promise<void> {
  const names = new Map<string, unknown>();
  for (const [i, step] of steps.entries()) {
    if ("tick" in step) {
      await runner.tick();
      continue;
    }
    if ("advance" in step) {
      await runner.advance(step.advance);
      continue;
    }
    const args = bind(step.args ?? {}, undefined, names) as Record<string, unknown>;
    const answer = await runner.call(step.call, args);
    const where = `step ${i + 1}: ${step.call} ${JSON.stringify(args).slice(0, 120)}`;
    if (step.error !== undefined) {
      expect(answer, where).toEqual({ error: step.error });
    } else if ("error" in answer) {
      expect.fail(`${where} failed with ${answer.error}`);
    } else if (step.okIncludes) {
      expect(answer.ok, where).toMatchObject(bind(step.okIncludes, answer.ok, names) as object);
    } else {
      const expected = bind(step.ok, answer.ok, names);
      expect(answer.ok, where).toEqual(expected);
      // Key order is part of the answer.
      expect(JSON.stringify(answer.ok), where).toBe(JSON.stringify(expected));
    }
  }
}

const [datePart, timePart] = table.now.split("T");
const start = Date.parse(`${datePart}T${timePart}Z`);

async function previewRunner(): Promise<Runner> {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(start);
  vi.resetModules();
  const { mockInvoke } = await import("./backend");
  return {
    async call(name, args) {
      try {
        const ok = await mockInvoke(name, args);
        return { ok: ok === undefined ? null : JSON.parse(JSON.stringify(ok)) };
      } catch (failure) {
        // Failures reach the pages as the plain sentence.
        expect(typeof failure, `${name} fails with a plain text`).toBe("string");
        return { error: String(failure) };
      }
    },
    async tick() {},
    async advance(seconds) {
      vi.setSystemTime(Date.now() + seconds * 1000);
    },
  };
}

class Harness implements Runner {
  private readonly child: ChildProcessWithoutNullStreams;
  private readonly lines: string[] = [];
  private waiting: ((line: string) => void) | null = null;
  readonly dir = mkdtempSync(join(tmpdir(), "nilora-cases-"));

  constructor(now: string) {
    this.child = spawn(harnessPath, ["--data-dir", this.dir, "--now", now, "--utc-offset", "0"]);
    createInterface({ input: this.child.stdout }).on("line", (line) => {
      if (this.waiting) {
        const take = this.waiting;
        this.waiting = null;
        take(line);
      } else this.lines.push(line);
    });
  }

  private next(): Promise<string> {
    const line = this.lines.shift();
    if (line !== undefined) return Promise.resolve(line);
    return new Promise((done) => (this.waiting = done));
  }

  /** Sends one request and reads past its events to its answer. */
  private async ask(request: object): Promise<Answer> {
    this.child.stdin.write(`${JSON.stringify(request)}\n`);
    for (;;) {
      const line = JSON.parse(await this.next()) as Record<string, unknown>;
      if ("ok" in line) return { ok: line.ok };
      if ("error" in line) return { error: String(line.error) };
    }
  }

  call(name: string, args: Record<string, unknown>) {
    return this.ask({ call: name, args });
  }
  async tick() {
    await this.ask({ tick: true });
  }
  async advance(seconds: number) {
    await this.ask({ advance: seconds });
  }
  close() {
    this.child.stdin.end();
    this.child.kill();
    rmSync(this.dir, { recursive: true, force: true });
  }
}

afterEach(() => {
  vi.useRealTimers();
});

describe("the settings pages' commands on the preview backend", () => {
  it.each(table.cases.map((c) => [c.name, c.steps] as const))("%s", async (_, steps) => {
    await runCase(steps, await previewRunner());
  });
});

describe.skipIf(!haveHarness)("the same table on nilora-harness", () => {
  it.each(table.cases.map((c) => [c.name, c.steps] as const))("%s", async (_, steps) => {
    const harness = new Harness(table.now);
    try {
      await runCase(steps, harness);
    } finally {
      harness.close();
    }
  });
});
