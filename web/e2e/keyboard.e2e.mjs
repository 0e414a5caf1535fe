// The keyboard alone: the pet's menu and reminders panel, the Reminders page's
// edit form, the delete questions and the round of every workspace page. The focus lands where the user acts next,
// never on the page's body, and Escape closes what it opened.
// Run after `vite build`: node --test e2e/keyboard.e2e.mjs
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { pageIds } from "./pageTable.mjs";
import { seedPreview } from "./seed.mjs";
import { browserSuite, recordingHost } from "./workspaceServer.mjs";

const suite = browserSuite();

/** A time zone where it is about noon now. */
function noonZone() {
  const hours = 12 - new Date().getUTCHours();
  const offset = hours > 12 ? hours - 24 : hours < -11 ? hours + 24 : hours;
  return offset === 0 ? "Etc/GMT" : `Etc/GMT${offset > 0 ? "-" : "+"}${Math.abs(offset)}`;
}

/** What has the focus: a short description for the assertions. */
const focusOf = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return "body";
    return `${el.tagName.toLowerCase()}.${[...el.classList].join(".")} ${el.getAttribute("aria-label") ?? el.textContent.trim().slice(0, 30)}`;
  });

/**
 * Presses `key` twice round the stops of `inside` (a selector; the page when
 * none) from what has the focus now; answers each stop where the focus was
 * outside, and the stops seen.
 */
async function goRound(page, key, inside = "body") {
  const stops = await page.evaluate((sel) => {
    const root = document.querySelector(sel);
    return [...root.querySelectorAll("button:not(:disabled), input:not(:disabled), [tabindex]")].filter((el) => el.tabIndex >= 0 && el.getClientRects().length > 0).length;
  }, inside);
  const seen = [];
  const outside = [];
  for (let i = 0; i < 2 * stops + 1; i++) {
    await page.keyboard.press(key);
    const at = await focusOf(page);
    seen.push(at);
    const within = await page.evaluate((sel) => document.activeElement !== document.body && document.querySelector(sel).contains(document.activeElement), inside);
    if (!within) outside.push(`${key} ${i + 1}: ${at}`);
  }
  return { outside, seen: [...new Set(seen)] };
}

/** The focus ring of what has the focus, as drawn. */
const ringOf = (page) =>
  page.evaluate(() => {
    const style = getComputedStyle(document.activeElement);
    return style.outlineStyle === "none" ? "none" : `${style.outlineStyle} ${style.outlineWidth}`;
  });

describe("the keyboard alone", () => {
  it("walks the pet's menu and reminders panel and deletes a reminder there", async () => {
    // At noon, so that reminders three hours on are still today's.
    const context = await suite.browser.newContext({ viewport: { width: 1000, height: 700 }, reducedMotion: "reduce", timezoneId: noonZone() });
    const { host, mock } = await recordingHost(context, suite.server.origin);
    await mock("prefs_set", { patch: { onboarded: true } });
    const later = await host.evaluate(() => {
      const at = new Date(Date.now() + 3 * 3_600_000);
      const pad = (n) => String(n).padStart(2, "0");
      return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}T${pad(at.getHours())}:${pad(at.getMinutes())}`;
    });
    for (const text of ["Stand up and stretch", "Call mom"]) await mock("reminder_create", { text, due: later, repeat: null, afterCall: false });
    const [pet] = await Promise.all([context.waitForEvent("page"), host.evaluate(() => window.open("/pet.html", "pet", "width=280,height=700"))]);
    await pet.setViewportSize({ width: 280, height: 700 });
    const menu = pet.locator(".nilo-quick-menu");
    const panel = pet.locator(".pet-panel");

    await pet.locator(".pet-robot").focus();
    await pet.keyboard.press("Enter");
    await menu.locator(".menu-day").waitFor();
    assert.match(await focusOf(pet), /^button\.menu-day/);
    // Escape closes the menu and gives the focus back to Nilo.
    await pet.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });
    assert.match(await focusOf(pet), /^div\.pet-robot/);

    // The Reminders tile opens the panel with the focus in it, so Escape closes it at once.
    await pet.keyboard.press("Enter");
    await menu.locator(".menu-day").waitFor();
    await menu.getByRole("button", { name: /^Reminders/ }).focus();
    await pet.keyboard.press("Enter");
    await panel.locator(".panel-row").first().waitFor();
    assert.match(await focusOf(pet), /^button\.panel-text/);
    await pet.keyboard.press("Escape");
    await panel.waitFor({ state: "detached" });
    assert.match(await focusOf(pet), /^div\.pet-robot/);

    // Deleting: the question starts on Keep it; Escape keeps the reminder and the focus where it was.
    await pet.keyboard.press("Enter");
    await menu.getByRole("button", { name: /^Reminders/ }).focus();
    await pet.keyboard.press("Enter");
    const remove = panel.getByRole("button", { name: "Delete: Call mom" });
    await remove.focus();
    await pet.keyboard.press("Enter");
    await pet.getByRole("dialog").waitFor();
    assert.match(await focusOf(pet), /Keep it/);
    await pet.keyboard.press("Escape");
    await pet.getByRole("dialog").waitFor({ state: "detached" });
    assert.match(await focusOf(pet), /Delete: Call mom/);
    await pet.keyboard.press("Enter");
    await pet.getByRole("dialog").waitFor();
    await pet.keyboard.press("Tab");
    await pet.keyboard.press("Enter");
    await panel.getByText("Call mom").waitFor({ state: "detached" });
    await pet.waitForFunction(() => document.activeElement !== document.body, null, { polling: 50 });
    assert.match(await focusOf(pet), /^button\.panel-text Stand up and stretch/);
    await context.close();
  });

  it("goes round the pet page and its delete question with Tab and Shift+Tab, never resting on the body", async () => {
    const context = await suite.browser.newContext({ viewport: { width: 1000, height: 700 }, reducedMotion: "reduce", timezoneId: noonZone() });
    const { host, mock } = await recordingHost(context, suite.server.origin);
    await mock("prefs_set", { patch: { onboarded: true } });
    const later = await host.evaluate(() => {
      const at = new Date(Date.now() + 3 * 3_600_000);
      const pad = (n) => String(n).padStart(2, "0");
      return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}T${pad(at.getHours())}:${pad(at.getMinutes())}`;
    });
    await mock("reminder_create", { text: "Call mom", due: later, repeat: null, afterCall: false });
    const [pet] = await Promise.all([context.waitForEvent("page"), host.evaluate(() => window.open("/pet.html", "pet", "width=280,height=700"))]);
    await pet.setViewportSize({ width: 280, height: 700 });
    const menu = pet.locator(".nilo-quick-menu");
    const found = [];
    const round = async (what, inside) => {
      for (const key of ["Tab", "Shift+Tab"]) {
        const { outside, seen } = await goRound(pet, key, inside);
        found.push(...outside.map((o) => `${what}: ${o}`));
        if (seen.length < 2) found.push(`${what}: ${key} stayed on ${seen.join(", ")}`);
      }
    };

    // Nilo alone, with the menu open, and with the quick input open.
    await pet.locator(".pet-robot").focus();
    await pet.keyboard.press("Enter");
    await menu.locator(".menu-day").waitFor();
    await round("the menu");
    await pet.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });
    await pet.keyboard.press("Enter");
    await menu.getByRole("button", { name: "Add a reminder" }).click();
    await pet.locator(".qi-field").waitFor();
    await pet.waitForFunction(() => document.activeElement?.classList.contains("qi-field"));
    assert.notEqual(await ringOf(pet), "none", "the quick input's field shows its focus");
    await round("the quick input");

    // The delete question keeps the focus inside it.
    await pet.keyboard.press("Escape");
    await pet.locator(".qi-field").waitFor({ state: "detached" });
    await pet.locator(".pet-robot").focus();
    await pet.keyboard.press("Enter");
    await menu.getByRole("button", { name: /^Reminders/ }).click();
    await pet.locator(".pet-panel").getByRole("button", { name: "Delete: Call mom" }).click();
    await pet.getByRole("dialog").waitFor();
    await round("the pet's delete question", "dialog");
    await context.close();

    // The workspace's "Delete everything?" question, and its text fields' focus.
    const page = await (await suite.browser.newContext({ viewport: { width: 1180, height: 800 }, reducedMotion: "reduce" })).newPage();
    await page.goto(`${suite.server.origin}/settings.html#privacy`);
    await page.getByRole("button", { name: "Delete…" }).click();
    await page.getByRole("dialog", { name: "Delete everything?" }).waitFor();
    for (const key of ["Tab", "Shift+Tab"]) {
      const { outside, seen } = await goRound(page, key, "dialog");
      found.push(...outside.map((o) => `Delete everything?: ${o}`));
      if (seen.length < 2) found.push(`Delete everything?: ${key} stayed on ${seen.join(", ")}`);
    }
    await page.keyboard.press("Escape");
    await page.evaluate(() => (location.hash = "reminders"));
    await page.locator("input.field").first().focus();
    assert.notEqual(await ringOf(page), "none", "a text field of the workspace shows its focus");
    await page.context().close();
    assert.deepEqual(found, []);
  });

  it("goes round every workspace page with Tab and Shift+Tab, through Skip to content, never resting on the body", async () => {
    const context = await suite.browser.newContext({ viewport: { width: 1180, height: 800 }, reducedMotion: "reduce" });
    const { host } = await recordingHost(context, suite.server.origin);
    await seedPreview(host);
    const found = [];
    for (const id of pageIds) {
      // Round and round from "Skip to content": back to it after every stop of the
      // page, one way and the other, and never on the body on the way. Each way
      // starts in a window of its own: once the focus has left a page, the
      // browser's next step starts the page again, which hides the first loss.
      const rounds = {};
      for (const key of ["Tab", "Shift+Tab"]) {
        const [page] = await Promise.all([context.waitForEvent("page"), host.evaluate((hash) => window.open(`/settings.html#${hash}`, "_blank"), id)]);
        await page.setViewportSize({ width: 1180, height: 800 });
        await page.waitForFunction(() => document.querySelector(".workspace-main") && !document.querySelector(".page-loading"));
        // Tab in a list line of a note indents it: the note open on the round is one of plain lines.
        if (id === "notes") {
          await page.locator(".note-row-main", { hasText: "Call the bank" }).click();
          await page.locator(".note-line-input").first().waitFor();
        }
        await page.locator(".skip-link").focus();
        let seen = [];
        for (let step = 0; step < 200; step++) {
          await page.keyboard.press(key);
          const at = await focusOf(page);
          if (at === "body") {
            found.push(`${id}: ${key} after ${seen.at(-1) ?? "Skip to content"} rests on the body`);
            seen = null;
            break;
          }
          if (at.startsWith("a.skip-link")) break;
          seen.push(at);
        }
        if (seen?.length === 200) {
          found.push(`${id}: ${key} never came back to Skip to content`);
          seen = null;
        }
        rounds[key] = seen;
        await page.close();
      }
      if (rounds.Tab === null || rounds["Shift+Tab"] === null) continue;
      if (rounds.Tab.length < 3) found.push(`${id}: Tab went round ${rounds.Tab.length} stops: ${rounds.Tab.join(", ")}`);
      else if (rounds["Shift+Tab"].join("\n") !== [...rounds.Tab].reverse().join("\n"))
        found.push(`${id}: Shift+Tab went round ${rounds["Shift+Tab"].length} stops, Tab ${rounds.Tab.length}, not the same backwards`);
    }
    // The report's larger chart, a question of its own over the page, keeps the round inside it.
    await host.evaluate(() => (location.hash = "report"));
    await host.getByRole("button", { name: "Show the chart bigger" }).click();
    await host.getByRole("dialog").waitFor();
    for (const key of ["Tab", "Shift+Tab"]) {
      const { outside } = await goRound(host, key, "dialog");
      found.push(...outside.map((o) => `the larger chart: ${o}`));
    }
    await context.close();
    assert.deepEqual(found, []);
  });

  it("walks the Reminders page's edit form and delete question", async () => {
    const context = await suite.browser.newContext({ viewport: { width: 1180, height: 800 } });
    const page = await context.newPage();
    await page.goto(`${suite.server.origin}/settings.html#reminders`);
    await page.waitForFunction(() => typeof window.__quillmateMock === "function");
    const made = await page.evaluate(() => window.__quillmateMock("reminder_create", { text: "Pay the rent", due: "2099-01-01T09:00", repeat: null, afterCall: false }));
    const row = page.locator(".reminder-row").filter({ hasText: "Pay the rent" });
    const edit = page.locator(`[data-edit="${made.id}"]`);
    await edit.waitFor();

    // Edit puts the focus in the form; Escape leaves it and goes back to Edit.
    await edit.focus();
    await page.keyboard.press("Enter");
    await page.locator(".reminder-row.is-editing").waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.value), "Pay the rent");
    await page.keyboard.press("Escape");
    await page.locator(".reminder-row.is-editing").waitFor({ state: "detached" });
    assert.match(await focusOf(page), /^button\.action-button Edit/);
    assert.equal(await page.evaluate(() => document.activeElement?.dataset.edit), made.id);

    // The delete question: Escape keeps it and the focus on Delete; confirming moves the focus to the list.
    await row.getByRole("button", { name: "Delete" }).focus();
    await page.keyboard.press("Enter");
    await page.getByRole("dialog").waitFor();
    assert.match(await focusOf(page), /Keep it/);
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });
    assert.match(await focusOf(page), /^button\.action-button\.is-danger Delete/);
    await page.keyboard.press("Enter");
    await page.getByRole("dialog").waitFor();
    await page.keyboard.press("Tab");
    await page.keyboard.press("Enter");
    await row.waitFor({ state: "detached" });
    assert.match(await focusOf(page), /^h2\.section-title Upcoming/);
    await context.close();
  });

  // The quiet-mode line and Settings stick to the bottom of a sidebar that
  // scrolls; an entry reached with Tab must come out from under them.
  for (const { width, height, scale } of [
    { width: 1180, height: 800, scale: 1 },
    { width: 911, height: 485, scale: 1.5 },
  ]) {
    for (const language of ["en", "hinglish"]) {
      it(`keeps each sidebar entry reached with Tab whole above the quiet-mode line: ${language}, ${width}x${height} at ${scale * 100} %`, async () => {
        const context = await suite.browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale, reducedMotion: "reduce" });
        await context.addInitScript((lang) => window.localStorage.setItem("nilo-language", lang), language);
        const { host: page, mock } = await recordingHost(context, suite.server.origin);
        await mock("dnd_set", { on: true });
        await page.locator(".quiet-line").waitFor();
        await page.evaluate(() => document.fonts.ready);
        await page.locator(".brand").focus();
        const seen = [];
        const hidden = [];
        let reachedQuiet = false;
        for (let step = 0; step < 40; step++) {
          const at = await page.evaluate(() => {
            const el = document.activeElement;
            const sidebar = document.querySelector(".sidebar");
            if (!el || !sidebar.contains(el)) return null;
            const r = el.getBoundingClientRect();
            const box = sidebar.getBoundingClientRect();
            // Whatever sticks to the bottom covers the entries that scroll under it.
            const cover = el.closest(".sidebar-bottom") ? box.bottom : document.querySelector(".sidebar-bottom").getBoundingClientRect().top;
            const name = el.getAttribute("aria-label") ?? el.textContent.trim();
            const whole = r.top >= box.top - 0.5 && r.bottom <= Math.min(cover, box.bottom, window.innerHeight) + 0.5;
            return { name, quiet: el.classList.contains("quiet-line"), whole, where: `${Math.round(r.top)}..${Math.round(r.bottom)} above ${Math.round(cover)}` };
          });
          if (at === null) break;
          seen.push(at.name);
          if (at.quiet) reachedQuiet = true;
          if (!at.whole) hidden.push(`${at.name} (${at.where})`);
          await page.keyboard.press("Tab");
        }
        assert.ok(seen.length >= 8, `Tab walked the sidebar: ${seen.join(", ")}`);
        assert.ok(reachedQuiet, `Tab reached the quiet-mode line: ${seen.join(", ")}`);
        assert.deepEqual(hidden, []);
        await context.close();
      });
    }
  }
});
