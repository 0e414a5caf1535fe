// The layout guard: every workspace page and the sticky note, in English and
// Hinglish, at the workspace's default size and at its smallest, with some
// data in them. No control or text of a card may lie outside the card or the
// window, none may be cut off, no two controls may overlap, and no table
// heading may break over lines.
// Run after `vite build`: node --test e2e/layout.e2e.mjs
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { browserSuite } from "./workspaceServer.mjs";
import { layoutProblems } from "./layoutCheck.mjs";

const suite = browserSuite();

// Every page the workspace knows, read from its own page table so a new page is guarded too.
const pageTable = readFileSync(new URL("../workspace/frame/pages.ts", import.meta.url), "utf8");
const pageIds = [...pageTable.matchAll(/\{ id: "(\w+)"/g)].map((m) => m[1]);

const sizes = [
  { width: 1180, height: 800 },
  { width: 640, height: 440 },
];
const languages = ["en", "hinglish"];

/** Rows with buttons on every page: long texts, a changed shortcut, a project, finished and important tasks. */
async function seed(page) {
  await page.evaluate(async () => {
    const call = window.__quillmateMock;
    const soon = new Date(Date.now() + 3 * 3600_000);
    const due = (d) =>
      `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}T${String(d.getHours()).padStart(2, "0")}:00`;
    await call("reminder_create", {
      text: "Send the signed rental agreement and the deposit receipt to the landlord before the weekend",
      due: due(soon),
      repeat: { freq: "daily" },
      afterCall: false,
    });
    await call("reminder_create", { text: "Water the plants", due: due(new Date(soon.getTime() + 86400_000)), repeat: null, afterCall: false });
    const prefs = await call("prefs_get", {});
    await call("prefs_set", { patch: { navigationShortcuts: { ...prefs.navigationShortcuts, notes: "Ctrl+Alt+J" } } });
    const project = await call("work_project_create", { name: "Launch my website with the new portfolio section" });
    const input = (text, projectId = null) => ({ text, projectId, priority: false });
    const long = await call("work_task_create", {
      input: input("Prepare the client proposal with the three pricing options and the timeline for the second phase", project.id),
    });
    const starred = await call("work_task_action", { id: long.id, version: long.version, action: "prioritize" });
    await call("work_task_action", { id: starred.id, version: starred.version, action: "today" });
    const done = await call("work_task_create", { input: input("Book the train tickets") });
    await call("work_task_action", { id: done.id, version: done.version, action: "complete" });
    await call("work_task_create", { input: input("Reply to the accountant") });
  });
}

/** Waits until the page has drawn its content and nothing moves any more. */
async function settled(page) {
  await page.waitForFunction(() => !document.querySelector(".page-loading"));
  await page.evaluate(() => document.fonts.ready);
  let before = "";
  for (let round = 0; round < 40; round++) {
    const now = await page.evaluate(() => {
      const root = document.getElementById("root");
      const r = root.getBoundingClientRect();
      return `${root.querySelectorAll("*").length}:${r.height}:${document.body.innerText.length}`;
    });
    if (now === before) return;
    before = now;
    await page.waitForTimeout(60);
  }
}

async function problemsAt(page, where) {
  await settled(page);
  return (await page.evaluate(layoutProblems)).map((p) => `${where}: ${p}`);
}

describe("layout guard", () => {
  for (const language of languages) {
    it(`every workspace page in ${language} keeps its controls inside their cards`, async () => {
      const context = await suite.browser.newContext({ viewport: sizes[0] });
      await context.addInitScript((lang) => window.localStorage.setItem("nilo-language", lang), language);
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (e) => errors.push(e.message));
      await page.goto(`${suite.server.origin}/settings.html#today`);
      await page.locator(".workspace").waitFor();
      await page.waitForFunction(() => typeof window.__quillmateMock === "function");
      await seed(page);
      const found = [];
      for (const size of sizes) {
        await page.setViewportSize(size);
        for (const id of pageIds) {
          await page.evaluate((hash) => (location.hash = hash), id);
          await page.waitForFunction((hash) => document.querySelector(".workspace-main") && location.hash === `#${hash}`, id);
          found.push(...(await problemsAt(page, `${id} ${language} ${size.width}x${size.height}`)));
        }
      }
      assert.deepEqual(found, []);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  it("the sticky note, open and folded, at the workspace's sizes and its own", async () => {
    const found = [];
    for (const language of languages) {
      const context = await suite.browser.newContext({ viewport: sizes[0] });
      await context.addInitScript((lang) => window.localStorage.setItem("nilo-language", lang), language);
      const page = await context.newPage();
      await page.goto(`${suite.server.origin}/sticky.html#preview-note-1`);
      await page.locator(".sticky-sheet").waitFor();
      for (const folded of [false, true]) {
        await page.evaluate((collapsed) => window.__quillmateMock("note_set", { id: "preview-note-1", flags: { collapsed } }), folded);
        await page.locator(`.sticky-sheet${folded ? ".is-folded" : ":not(.is-folded)"}`).waitFor();
        const own = folded ? [{ width: 260, height: 40 }, { width: 180, height: 40 }] : [{ width: 260, height: 240 }, { width: 180, height: 120 }];
        for (const size of [...sizes, ...own]) {
          await page.setViewportSize(size);
          found.push(...(await problemsAt(page, `sticky ${folded ? "folded" : "open"} ${language} ${size.width}x${size.height}`)));
        }
      }
      // Under the pointer the folded bar shows its tools too, in the same room.
      await page.mouse.move(60, 10);
      for (const size of [{ width: 260, height: 40 }, { width: 180, height: 40 }]) {
        await page.setViewportSize(size);
        found.push(...(await problemsAt(page, `sticky folded under the pointer ${language} ${size.width}x${size.height}`)));
      }
      await context.close();
    }
    assert.deepEqual(found, []);
  });
});
