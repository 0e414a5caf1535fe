import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { dictionary } from "./dictionary";

const keys = Object.keys(dictionary);
const placeholders = (text: string) => [...text.matchAll(/\{\w+\}/g)].map((m) => m[0]).sort();

// Keys whose Hinglish leaves out a placeholder that only carries an English plural.
const pluralWordLeftOut = new Set([
  "{0} {1} still open.",
  "{0} {1} left today.",
  "Delete {0} {1}?",
  "{0} {1} deleted.",
  "Its {0} {1} in All tasks, without a project.",
  "{0} reminder{1} left. Show them",
  "{0} still open · move {1} to tomorrow",
]);

describe("dictionary", () => {
  it("holds the program's texts with their exact characters", () => {
    const count = (pattern: RegExp) => keys.filter((k) => pattern.test(k)).length;
    expect(keys.length).toBeGreaterThanOrEqual(971);
    // The counts of the program's own texts; blocks appended at the end add only plain keys.
    const own = keys.slice(0, 971);
    const ownCount = (pattern: RegExp) => own.filter((k) => pattern.test(k)).length;
    expect([
      ownCount(/’/),
      ownCount(/'/),
      ownCount(/[“”]/),
      ownCount(/…/),
      ownCount(/·/),
      ownCount(/–/),
      ownCount(/\{0\}/),
      ownCount(/\{1\}/),
      ownCount(/\{2\}/),
      ownCount(/\bNilo\b/),
    ]).toEqual([35, 15, 8, 20, 27, 3, 152, 29, 2, 62]);
    expect(count(/^$/)).toBe(0);
  });

  it.each([
    ["use at most three keys for a shortcut", "Shortcut ke liye zyada se zyada teen keys dabao."],
    ["Use at most three keys for a shortcut.", "Shortcut ke liye zyada se zyada teen keys dabao."],
    ["Couldn't open your browser", "Browser nahi khul paaya"],
    ["text is empty", "Pehle kuch likho"],
    ["Something went wrong", "Kuch gadbad ho gayi"],
    [" · snoozed", " · taala gaya"],
    [", {0} of {1} checklist items done", ", {1} mein se {0} checklist items poore"],
    ["Monday", "Somvaar"],
    ["Sat", "Shani"],
  ])("%j → %j", (key, hinglish) => {
    expect(dictionary[key]).toBe(hinglish);
  });

  it.each([
    "Use at most three keys for a shortcut",
    "Couldn’t open your browser",
    "working hours need two different times",
    "update day is not valid",
    "unknown shortcut action",
    "timer must be from 5 seconds to 1 hour",
    "No pending breaks to start",
    "expected YYYY-MM-DDTHH:MM",
  ])("has no entry for %j", (key) => {
    expect(Object.prototype.hasOwnProperty.call(dictionary, key)).toBe(false);
  });

  it("keeps every placeholder of a key in its Hinglish text", () => {
    const broken = keys.filter((k) => !pluralWordLeftOut.has(k) && placeholders(k).join() !== placeholders(dictionary[k]).join());
    expect(broken).toEqual([]);
    for (const k of pluralWordLeftOut) expect(placeholders(dictionary[k])).not.toContain("{1}");
  });
});

// ---- every English text a page passes to translate has an entry ----

const webRoot = resolve(__dirname, "..");
const skipDirs = new Set(["node_modules", "dist", "e2e", "scripts"]);

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return skipDirs.has(name) ? [] : sourceFiles(path);
    return /\.(ts|tsx)$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

const literalCall = /\b(?:translate|t)\(\s*(?:"((?:[^"\\\n]|\\.)*)"|'((?:[^'\\\n]|\\.)*)')/g;

function translatedLiterals(source: string): string[] {
  return [...source.matchAll(literalCall)].map((m) =>
    m[1] !== undefined ? (JSON.parse(`"${m[1]}"`) as string) : (JSON.parse(`"${m[2].replace(/\\'/g, "'").replace(/"/g, '\\"')}"`) as string),
  );
}

describe("pages' texts", () => {
  it("finds the literals of translate and t calls", () => {
    expect(translatedLiterals(`translate("Done"); t('Time\\'s up! Done with the break?'); x.at("no"); t("{0} of {1}", [1, 2])`)).toEqual([
      "Done",
      "Time's up! Done with the break?",
      "{0} of {1}",
    ]);
  });

  it("has an entry for every English text a page translates", () => {
    const missing = sourceFiles(webRoot).flatMap((file) =>
      translatedLiterals(readFileSync(file, "utf8"))
        .filter((text) => !Object.prototype.hasOwnProperty.call(dictionary, text))
        .map((text) => `${relative(webRoot, file)}: ${text}`),
    );
    expect(missing).toEqual([]);
  });
});
