// Browser tests of the Notes page and the sticky-note page on the preview
// backend. Run after `vite build`: node --test e2e/notes.e2e.mjs
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { browserSuite, recordingHost, shots } from "./workspaceServer.mjs";

const suite = browserSuite();

/**
 * The Notes page opened from a host preview window, whose backend records every
 * command; `mock` runs a command on that backend directly.
 */
async function openNotes({ width = 1280, height = 820, language = "en", theme = "light", clock = false } = {}) {
  const context = await suite.browser.newContext({ viewport: { width, height }, colorScheme: theme });
  if (clock) await context.clock.install();
  await context.addInitScript(
    ([l, t]) => {
      localStorage.setItem("nilo-language", l);
      localStorage.setItem("nilo-appearance", t);
    },
    [language, theme],
  );
  const { host, calls, mock } = await recordingHost(context, suite.server.origin, "general");
  const errors = [];
  const [page] = await Promise.all([
    context.waitForEvent("page"),
    host.evaluate(([w, h]) => window.open("/settings.html#notes", "workspace", `width=${w},height=${h}`), [width, height]),
  ]);
  page.on("pageerror", (e) => errors.push(e.message));
  await page.setViewportSize({ width, height });
  await page.locator(".notes-page").waitFor();
  return { page, host, context, calls, mock, errors };
}

const rows = (page) => page.locator(".note-row");
const rowTitles = (page) => page.locator(".note-row-title").allInnerTexts();

describe("Notes page", () => {
  it("searches once, 200 ms after the last key, from offset 0; an empty box lists everything", async () => {
    const { page, calls, context, errors } = await openNotes({ clock: true });
    await rows(page).first().waitFor();
    // The page's clock stands still while the keys go in, so the wait is measured
    // on that clock whatever the machine's load.
    await page.clock.pauseAt(Date.now() + 60_000);
    const before = (await calls("notes_list")).length;
    const searches = async () =>
      (await calls("notes_list"))
        .slice(before)
        .filter((c) => c.args.query.search)
        .map((c) => [c.args.query.search, c.args.query.offset]);
    const box = page.getByLabel("Search notes (Ctrl+F)");
    await box.pressSequentially("ba");
    await page.clock.runFor(150);
    await box.pressSequentially("nk");
    await page.clock.runFor(199);
    assert.deepEqual(await searches(), []);
    await page.clock.runFor(1);
    await page.waitForFunction(() => document.querySelectorAll(".note-row").length === 1);
    assert.deepEqual(await searches(), [["bank", 0]]);
    assert.deepEqual(await rowTitles(page), ["Call the bank about the card limit"]);
    await box.press("Escape");
    await page.clock.runFor(200);
    await page.waitForFunction(() => document.querySelectorAll(".note-row").length === 3);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("pages 61 notes by 60 and returns to the first page when the last one goes", async () => {
    const { page, mock, context } = await openNotes();
    for (let i = 0; i < 58; i += 1) await mock("note_create", { input: { title: `Bulk ${i}`, text: "" }, color: null, sticky: false });
    await page.locator(".notes-pager").waitFor();
    assert.equal(await page.locator(".notes-range").innerText(), "1–60 of 61");
    assert.equal(await rows(page).count(), 60);
    await page.getByRole("button", { name: "Older" }).click();
    await page.waitForFunction(() => document.querySelector(".notes-range")?.textContent === "61–61 of 61");
    assert.equal(await rows(page).count(), 1);
    assert.equal(await page.getByRole("button", { name: "Older" }).isDisabled(), true);
    const last = (await rowTitles(page))[0];
    await page.getByRole("button", { name: `Delete: ${last}` }).click();
    await page.locator("dialog[open]").getByRole("button", { name: "Delete" }).click();
    await page.waitForFunction(() => document.querySelectorAll(".note-row").length === 60 && !document.querySelector(".notes-pager"));
    assert.match(await page.locator(".notes-notice").innerText(), /Note deleted\./);
    assert.equal(await page.locator(".notes-count").innerText(), "60 notes");
    await context.close();
  });

  it("a new note left untouched is removed again; one letter keeps it", async () => {
    const { page, mock, context } = await openNotes();
    await rows(page).first().waitFor();
    await page.getByRole("tab", { name: "On screen" }).click();
    await page.getByLabel("Search notes (Ctrl+F)").fill("zzz");
    await page.getByRole("button", { name: "New note" }).click();
    await page.waitForFunction(() => document.activeElement?.classList.contains("note-title"));
    assert.equal(await page.getByRole("tab", { name: "All" }).getAttribute("aria-selected"), "true");
    assert.equal(await page.getByLabel("Search notes (Ctrl+F)").inputValue(), "");
    await page.waitForFunction(() => document.querySelectorAll(".note-row").length === 4);
    // New note again without typing: the first empty one goes, the second stays open.
    await page.keyboard.press("Control+n");
    await page.waitForFunction(() => document.querySelectorAll(".note-row").length === 4);
    const listed = await mock("notes_list", { query: {} });
    assert.equal(listed.total, 4);
    // Leaving it for another note removes it.
    await page.locator(".note-row-main", { hasText: "Weekly team sync" }).click();
    await page.waitForFunction(() => document.querySelectorAll(".note-row").length === 3);
    // One letter keeps it.
    await page.getByRole("button", { name: "New note" }).click();
    await page.waitForFunction(() => document.activeElement?.classList.contains("note-title"));
    await page.keyboard.type("K");
    await page.locator(".note-row-main", { hasText: "Weekly team sync" }).click();
    // Leaving the new note saves it.
    let total;
    for (const deadline = Date.now() + 10_000; (total = (await mock("notes_list", { query: {} })).total) !== 4 && Date.now() < deadline; )
      await new Promise((r) => setTimeout(r, 20));
    assert.equal(total, 4);
    await context.close();
  });

  it("with 8 notes on the screen, New sticky and Stick on screen are disabled", async () => {
    const { page, mock, context } = await openNotes();
    await rows(page).first().waitFor();
    for (let i = 0; i < 8; i += 1) await mock("note_create", { input: { title: `Sticky ${i}`, text: "" }, color: null, sticky: true });
    await page.waitForFunction(() => document.querySelector(".notes-actions button")?.disabled === true);
    await page.locator(".note-row-main", { hasText: "Ideas for the website" }).click();
    const stick = page.getByRole("button", { name: "Stick on screen" });
    await stick.waitFor();
    assert.equal(await stick.isDisabled(), true);
    assert.equal(await stick.getAttribute("title"), "Up to 8 stickies fit on the screen. Take one off first");
    await context.close();
  });

  it("Make tasks makes the first 20 of 25 open items, or one task from selected words", async () => {
    const { page, mock, calls, context } = await openNotes();
    const text = Array.from({ length: 25 }, (_, i) => `- [ ] Item ${i + 1}`).join("\n");
    await mock("note_create", { input: { title: "Many items", text }, color: null, sticky: false });
    await page.locator(".note-row-main", { hasText: "Many items" }).click();
    await page.getByRole("button", { name: "More" }).click();
    await page.getByRole("menuitem", { name: /Make tasks/ }).click();
    await page.locator(".notes-notice", { hasText: "20 tasks added to All tasks." }).waitFor();
    const made = await calls("work_task_create");
    assert.equal(made.length, 20);
    assert.deepEqual(made[19].args.input, { text: "Item 20", projectId: null, priority: false });
    // A word selected in a line makes one task, even with open items.
    const line = page.locator(".note-line-input").nth(2);
    await line.click();
    await line.evaluate((el) => el.setSelectionRange(0, 4));
    await page.getByRole("button", { name: "More" }).click();
    await page.getByRole("menuitem", { name: /Make tasks/ }).click();
    await page.locator(".notes-notice", { hasText: "Task added to All tasks." }).waitFor();
    const all = await calls("work_task_create");
    assert.equal(all.length, 21);
    assert.equal(all[20].args.input.text, "Item");
    await context.close();
  });

  it("cuts a made task at 500 characters without splitting an emoji", async () => {
    const { page, mock, calls, context } = await openNotes();
    const item = `${"a".repeat(499)}😀tail`;
    await mock("note_create", { input: { title: "Long", text: `- [ ] ${item}` }, color: null, sticky: false });
    await page.locator(".note-row-main", { hasText: "Long" }).click();
    await page.getByRole("button", { name: "More" }).click();
    await page.getByRole("menuitem", { name: /Make tasks/ }).click();
    await page.locator(".notes-notice", { hasText: "Task added" }).waitFor();
    const [made] = await calls("work_task_create");
    assert.equal(made.args.input.text, `${"a".repeat(499)}😀`);
    await context.close();
  });

  it("types into the open note and saves it; Ctrl+F takes the caret to the search box", async () => {
    const { page, mock, context } = await openNotes();
    await page.locator(".note-row-main", { hasText: "Ideas for the website" }).click();
    const line = page.locator(".note-line-input").nth(2);
    await line.click();
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await page.keyboard.type("Blog");
    await page.locator(".note-save-state", { hasText: "Saved" }).waitFor();
    await page.waitForFunction(() => document.querySelector(".note-save-state")?.textContent?.includes("Saved"));
    const stored = await mock("note_get", { id: "preview-note-3" });
    assert.equal(stored.text, "1. Short demo video on the home page\n2. Customer quotes\n3. Pricing FAQ\n4. Blog");
    await page.getByLabel("Search notes (Ctrl+F)").fill("web");
    await line.click();
    await page.keyboard.press("Control+f");
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "Search notes (Ctrl+F)");
    assert.equal(await page.evaluate(() => [document.activeElement.selectionStart, document.activeElement.selectionEnd].join()), "0,3");
    await context.close();
  });

  it("at 900 px opens no note by itself and shows one pane with a way back", async () => {
    const { page, context } = await openNotes({ width: 900 });
    await rows(page).first().waitFor();
    assert.equal(await page.locator(".note-editor").count(), 0);
    await rows(page).first().locator(".note-row-main").click();
    await page.locator(".note-editor").waitFor();
    assert.equal(await page.locator(".notes-list-pane").count(), 0);
    await page.locator(".note-back").click();
    await page.locator(".notes-list-pane").waitFor();
    await context.close();
  });

  it("speaks Hinglish", async () => {
    const { page, context } = await openNotes({ language: "hinglish" });
    await rows(page).first().waitFor();
    assert.equal(await page.getByRole("button", { name: "Naya note" }).count(), 1);
    assert.equal(await page.getByPlaceholder("Notes mein dhoondo").count(), 1);
    await context.close();
  });

  it("screenshots: light and dark, English and Hinglish, at 1180, 920 and 760 px", async () => {
    for (const [theme, language, width] of [
      ["light", "en", 1180],
      ["dark", "hinglish", 1180],
      ["dark", "en", 920],
      ["light", "hinglish", 760],
    ]) {
      const { page, context, errors } = await openNotes({ theme, language, width });
      await rows(page).first().waitFor();
      if (width <= 920) await rows(page).first().locator(".note-row-main").click();
      await page.waitForTimeout(200);
      await page.screenshot({ path: `${shots}notes-${theme}-${language}-${width}.png` });
      assert.deepEqual(errors, []);
      await context.close();
    }
  });
});

async function openSticky(id, { language = "en", theme = "light" } = {}) {
  const { page: host, context, mock, calls } = await openNotes({ language, theme });
  const [sticky] = await Promise.all([
    context.waitForEvent("page"),
    host.evaluate((i) => window.open(`/sticky.html#${encodeURIComponent(i)}`, `sticky-${i}`, "popup,width=280,height=300"), id),
  ]);
  await sticky.setViewportSize({ width: 280, height: 300 });
  return { sticky, context, mock, calls };
}

describe("the notes' menus", () => {
  // A menu opened from its button, by a click or a key, takes the focus to its first
  // item; Escape closes it and gives the focus back to the button.
  const menus = [
    { name: "Sort and filter", first: "Last edited", open: async () => (await openNotes()).page },
    { name: "Note menu", first: "No color", open: async () => (await openSticky("preview-note-1")).sticky },
  ];
  for (const { name, first, open } of menus) {
    it(`${name}: the first item takes the focus, Escape closes the menu and gives the focus back to its button`, async () => {
      const page = await open();
      const button = page.getByRole("button", { name, exact: true });
      const menu = page.getByRole("menu", { name });
      const focused = () => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent.trim());
      const found = [];
      for (const how of ["click", "Enter", "Space"]) {
        if (how === "click") await button.click();
        else {
          await button.focus();
          await page.keyboard.press(how);
        }
        // The menu shows once it has its place; the focus moves as it does.
        await menu.waitFor();
        const onOpen = await focused();
        if (!onOpen?.startsWith(first)) found.push(`opened by ${how}: the focus is on ${onOpen}, not ${first}`);
        await page.keyboard.press("Escape");
        await menu.waitFor({ state: "detached", timeout: 10_000 }).catch(() => found.push(`opened by ${how}: Escape left the menu open`));
        if ((await focused()) !== name) found.push(`opened by ${how}: after Escape the focus is on ${await focused()}`);
        // A menu left open must not stand in the next way's way.
        if (await menu.count()) await button.click();
      }
      await page.context().close();
      assert.deepEqual(found, []);
    });
  }
});

describe("sticky-note page", () => {
  it("shows the deleted view with Close, also in Hinglish", async () => {
    for (const [language, line, close] of [
      ["en", "This note was deleted.", "Close"],
      ["hinglish", null, null],
    ]) {
      const { sticky, context } = await openSticky("gone-note", { language });
      await sticky.locator(".sticky-deleted").waitFor();
      if (line) assert.equal(await sticky.locator(".sticky-deleted p").innerText(), line);
      if (close) assert.equal(await sticky.locator(".sticky-deleted button").innerText(), close);
      await sticky.screenshot({ path: `${shots}sticky-deleted-${language}.png` });
      await context.close();
    }
  });

  it("adds an item, types into it and saves; folds by double-click and unfolds by a click", async () => {
    const { sticky, mock, context } = await openSticky("preview-note-2");
    await sticky.locator(".sticky-sheet").waitFor();
    assert.match(await sticky.evaluate(() => document.body.className), /sticky-window.*note-color-yellow|note-color-yellow.*sticky-window/);
    await sticky.locator(".sticky-sheet").hover();
    await sticky.getByRole("button", { name: "Item" }).click();
    await sticky.keyboard.type("Milk");
    await sticky.waitForFunction(() => document.querySelector(".sticky-status")?.textContent === "");
    const stored = await mock("note_get", { id: "preview-note-2" });
    assert.equal(stored.text, "Call the bank about the card limit\nRef no. is on the last statement\n- [ ] Milk");
    assert.equal(await sticky.getByRole("img", { name: "0 of 1 done" }).first().count(), 1);
    await sticky.locator(".sticky-handle").dblclick();
    await sticky.locator(".sticky-sheet.is-folded").waitFor();
    // A double-click on a button of the bar does not fold.
    await sticky.locator(".sticky-folded-title").click();
    await sticky.locator(".sticky-sheet:not(.is-folded)").waitFor();
    await sticky.getByRole("button", { name: "Note menu" }).dblclick();
    await sticky.waitForTimeout(300);
    assert.equal(await sticky.locator(".sticky-sheet.is-folded").count(), 0);
    await context.close();
  });

  it("does not reload on a change of work, and shows colour changes from the menu", async () => {
    const { sticky, mock, calls, context } = await openSticky("preview-note-1");
    await sticky.locator(".sticky-sheet").waitFor();
    const before = (await calls("note_get")).length;
    await mock("work_project_create", { name: "Launch" });
    await sticky.waitForTimeout(200);
    assert.equal((await calls("note_get")).length, before);
    await sticky.getByRole("button", { name: "Note menu" }).click();
    await sticky.getByRole("menuitemradio", { name: "Pink" }).click();
    await sticky.waitForFunction(() => document.body.classList.contains("note-color-pink"));
    assert.equal(await sticky.evaluate(() => document.body.classList.contains("note-color-sky")), false);
    await context.close();
  });

  it("screenshots: light and dark, English and Hinglish, unfolded and folded", async () => {
    for (const [theme, language] of [
      ["light", "en"],
      ["dark", "en"],
      ["light", "hinglish"],
      ["dark", "hinglish"],
    ]) {
      const { sticky, context } = await openSticky("preview-note-1", { theme, language });
      await sticky.locator(".sticky-sheet").waitFor();
      await sticky.waitForTimeout(150);
      await sticky.screenshot({ path: `${shots}sticky-${theme}-${language}.png` });
      await context.close();
    }
  });
});
