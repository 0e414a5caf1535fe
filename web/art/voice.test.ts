// The clip generator: its table is the pages' clip table, and it writes the
// same bytes on every run (the core embeds what it writes, the build runs it
// again whenever it changes).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, expect, it } from "vitest";
import { voiceClips } from "../shared/voice/clips";
// @ts-expect-error a plain Node script without type declarations
import { CLIPS } from "./voice.mjs";

const generator = resolve(import.meta.dirname, "voice.mjs");
const dirs: string[] = [];
afterAll(() => dirs.forEach((dir) => rmSync(dir, { recursive: true, force: true })));

it("synthesises the pages' clips with their lengths and syllable windows", () => {
  const table = CLIPS as Record<string, [number, string, number, Array<[number, number]>]>;
  expect(Object.keys(table).sort()).toEqual(Object.keys(voiceClips).sort());
  for (const [name, info] of Object.entries(voiceClips)) {
    const [bytes, , , syllables] = table[name];
    expect(bytes / 48, name).toBe(info.ms);
    expect(syllables.map(([at, ms]) => ({ at, ms })), name).toEqual(info.syllables);
  }
});

it("writes identical bytes on two runs", () => {
  const runs = [0, 1].map(() => {
    const dir = mkdtempSync(join(tmpdir(), "nilora-voice-"));
    dirs.push(dir);
    execFileSync(process.execPath, [generator, "--wav", dir]);
    return dir;
  });
  const files = readdirSync(runs[0]).sort();
  expect(files).toHaveLength(14);
  for (const file of files) expect(readFileSync(join(runs[1], file)).equals(readFileSync(join(runs[0], file))), file).toBe(true);
}, 120_000); // two whole runs of the generator on a loaded machine
