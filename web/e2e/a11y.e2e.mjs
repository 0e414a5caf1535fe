// What a screen reader meets, checked with axe-core: every workspace page,
// a drop-down list, a menu and a delete question open, the sticky note, and the
// pet page with a bubble, its menu, the reminders panel and the quick input, in
// English. Nothing may be reported (of any impact) but the findings listed in
// `allowed`: names and colours that the product fixes on purpose. The pet
// window is see-through, so its colours are measured over a plain dark and a
// plain light desktop, in the light and the dark theme.
// Run after `vite build`: node --test e2e/a11y.e2e.mjs
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { pageIds } from "./pageTable.mjs";
import { browserSuite, recordingHost } from "./workspaceServer.mjs";
import { seedPreview } from "./seed.mjs";

const suite = browserSuite();
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

/** Findings the product means: a name given on purpose that differs from the words shown. */
const allowed = [
  // The brand button is named "Nilo home"; it shows the word "nilo" and the tagline.
  { rule: "label-content-name-mismatch", target: ".brand" },
  // The notes' sort menu is named "Sort and filter"; it shows the current order.
  { rule: "label-content-name-mismatch", target: ".notes-sort" },
];
const isAllowed = (rule, target) => allowed.some((a) => a.rule === rule && a.target === target);

/** The findings on the page as it is now, one line each: rule, element, what axe says. */
async function findings(page, where) {
  if (!(await page.evaluate(() => typeof window.axe === "object"))) await page.addScriptTag({ content: axeSource });
  const found = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    return result.violations.flatMap((v) =>
      v.nodes.map((n) => ({ rule: v.id, impact: v.impact, target: n.target.join(" "), why: n.failureSummary.split("\n").slice(1).join(" ").trim() })),
    );
  });
  return found.filter((f) => !isAllowed(f.rule, f.target)).map((f) => `${where}: ${f.rule} (${f.impact}) at ${f.target}: ${f.why}`);
}

/** Waits until a workspace page has drawn its content. */
async function drawn(page) {
  await page.waitForFunction(() => document.querySelector(".workspace-main") && !document.querySelector(".page-loading"));
  await page.evaluate(() => document.fonts.ready);
}

describe("screen readers", () => {
  it("every workspace page, its open lists and questions, and the sticky note", async () => {
    const context = await suite.browser.newContext({ viewport: { width: 1180, height: 800 }, reducedMotion: "reduce" });
    const { host: page } = await recordingHost(context, suite.server.origin);
    await seedPreview(page);
    const found = [];
    for (const id of pageIds) {
      await page.evaluate((hash) => (location.hash = hash), id);
      await page.waitForFunction((hash) => location.hash === `#${hash}`, id);
      await drawn(page);
      found.push(...(await findings(page, id)));
    }
    // What opens over a page: a drop-down list, a menu, a delete question.
    await page.evaluate(() => (location.hash = "reminders"));
    await drawn(page);
    await page.getByRole("combobox", { name: "Repeat" }).first().click();
    await page.getByRole("listbox").waitFor();
    found.push(...(await findings(page, "reminders, repeat list open")));
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "Delete" }).first().click();
    await page.getByRole("dialog").waitFor();
    found.push(...(await findings(page, "reminders, delete question open")));
    await page.keyboard.press("Escape");
    await page.evaluate(() => (location.hash = "notes"));
    await drawn(page);
    await page.locator(".notes-sort").click();
    await page.getByRole("menu").waitFor();
    found.push(...(await findings(page, "notes, sort menu open")));

    const sticky = await context.newPage();
    await sticky.goto(`${suite.server.origin}/sticky.html#preview-note-1`);
    await sticky.locator(".sticky-sheet").waitFor();
    found.push(...(await findings(sticky, "sticky note")));
    await sticky.getByRole("button", { name: "Note menu" }).click();
    await sticky.getByRole("menu").waitFor();
    found.push(...(await findings(sticky, "sticky note, menu open")));
    await context.close();
    assert.deepEqual(found, []);
  });

  it("the pet page with a bubble, its menu, the reminders panel and the quick input, over a dark and a light desktop", async () => {
    const context = await suite.browser.newContext({ viewport: { width: 1180, height: 800 }, reducedMotion: "reduce" });
    // A morning, whenever the test runs: the seeded reminder due in three hours
    // is due today, so the reminders panel has a row.
    await context.clock.install({ time: new Date("2026-03-10T09:30:00") });
    const { host, mock } = await recordingHost(context, suite.server.origin);
    await seedPreview(host);
    await mock("prefs_set", { patch: { onboarded: true, shortcut: "Ctrl+Alt+Space" } });
    const reminder = await mock("reminder_create", { text: "Stand up and stretch", due: "2099-01-01T09:00", repeat: null, afterCall: false });
    const [pet] = await Promise.all([context.waitForEvent("page"), host.evaluate(() => window.open("/pet.html", "pet", "width=280,height=700"))]);
    await pet.setViewportSize({ width: 280, height: 700 });
    await pet.locator(".pet-stage").waitFor();
    const found = [];
    const desktops = { dark: "#1b1b1f", light: "#e9e9ee" };
    for (const theme of ["light", "dark"]) {
      for (const [desktop, colour] of Object.entries(desktops)) {
        await pet.evaluate(
          ([t, c]) => {
            document.documentElement.setAttribute("data-theme", t);
            document.documentElement.style.background = c;
          },
          [theme, colour],
        );
        const where = (what) => `pet ${what}, ${theme} theme on a ${desktop} desktop`;
        await host.evaluate((item) => window.quillmate.send({ type: "reminders", reason: "due", items: [item] }), reminder);
        await pet.locator(".speech-bubble .bubble-button").first().waitFor();
        found.push(...(await findings(pet, where("bubble"))));
        await pet.locator(".speech-bubble .bubble-close").click();
        await pet.locator(".pet-robot").click();
        const menu = pet.locator(".nilo-quick-menu");
        await menu.locator(".menu-progress").waitFor();
        await menu.hover();
        found.push(...(await findings(pet, where("menu"))));
        await menu.getByRole("button", { name: /Reminders/ }).click();
        await pet.locator(".pet-panel .panel-row").first().waitFor();
        found.push(...(await findings(pet, where("reminders panel"))));
        await pet.keyboard.press("Escape");
        await pet.locator(".pet-robot").click();
        await menu.getByRole("button", { name: "Add a reminder" }).click();
        await pet.locator(".qi-field").fill("call mom at 5 pm");
        await pet.locator('.qi-line[data-phase="ready"]').waitFor();
        found.push(...(await findings(pet, where("quick input"))));
        await pet.keyboard.press("Escape");
        await pet.locator(".qi-field").waitFor({ state: "detached" });
      }
    }
    await context.close();
    assert.deepEqual(found, []);
  });
});
