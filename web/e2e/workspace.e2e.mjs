// Browser tests of the workspace window against the browser preview backend.
// Run after `vite build`: node --test e2e/workspace.e2e.mjs
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { browserSuite, launchChromium, recordingHost, serveDist, shots } from "./workspaceServer.mjs";

const suite = browserSuite();

async function open(hash, { clock = false, viewport = { width: 1280, height: 820 } } = {}) {
  const context = await suite.browser.newContext({ viewport });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  if (clock) await page.clock.install();
  await page.goto(`${suite.server.origin}/settings.html#${hash}`);
  await page.locator(".workspace").waitFor();
  return { page, context, errors };
}

/**
 * A workspace opened from another preview window uses that window's backend, as
 * the preview's own windows do; the opener records every command on its way.
 */
async function openRecorded(hash) {
  const context = await suite.browser.newContext({ viewport: { width: 1280, height: 820 } });
  const { host, calls } = await recordingHost(context, suite.server.origin);
  const [page] = await Promise.all([
    context.waitForEvent("page"),
    host.evaluate((h) => window.open(`/settings.html#${h}`, "workspace", "width=1200,height=800"), hash),
  ]);
  await page.locator(".workspace").waitFor();
  return { page, context, calls };
}

const activeMenu = (page) => page.locator('.menu [aria-current="page"]').getAttribute("data-page");

describe("workspace frame", () => {
  it("opens the page the address names, with its aliases", async () => {
    const cases = [
      { hash: "nudges", tab: "Breaks & timing", settings: true },
      { hash: "general", tab: "Appearance & startup", settings: true },
      { hash: "work", menu: "tasks", title: "All tasks" },
      { hash: "notes", menu: "notes", title: "Notes" },
      { hash: "somewhere", menu: "today", title: "Today" },
      { hash: "", menu: "today", title: "Today" },
    ];
    const { page, context, errors } = await open("today");
    for (const c of cases) {
      await page.goto(`${suite.server.origin}/settings.html#${c.hash}`);
      await page.reload();
      await page.locator(".workspace").waitFor();
      if (c.settings) {
        assert.equal(await page.locator(".settings-button").getAttribute("aria-current"), "page", c.hash);
        assert.equal(await page.locator('.settings-tab[aria-current="page"]').innerText(), c.tab);
        assert.equal(await page.locator(".topbar-back").innerText(), "Back to Today");
      } else {
        assert.equal(await activeMenu(page), c.menu, c.hash);
        assert.equal(await page.locator(".topbar-title").innerText(), c.title);
        assert.equal(await page.locator(".settings-button").getAttribute("aria-current"), null);
      }
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("the page icon and the mood pictures draw something", async () => {
    const { page, context } = await open("today");
    const inked = await page.evaluate(async () => {
      const count = async (src) => {
        const img = new Image();
        img.src = src;
        await img.decode();
        const canvas = document.createElement("canvas");
        canvas.width = canvas.height = 64;
        const g = canvas.getContext("2d");
        g.drawImage(img, 0, 0, 64, 64);
        const data = g.getImageData(0, 0, 64, 64).data;
        let n = 0;
        for (let i = 3; i < data.length; i += 4) if (data[i] > 0) n++;
        return n;
      };
      const icon = document.querySelector('link[rel="icon"]').getAttribute("href");
      return { icon: await count(icon), logo: await count(document.querySelector(".brand-logo").src) };
    });
    assert.ok(inked.icon > 1000, `icon ${inked.icon}`);
    assert.ok(inked.logo > 1000, `logo ${inked.logo}`);
    await context.close();
  });

  it("End of day keeps Today active and shows the way back in the top bar", async () => {
    const { page, context } = await open("review");
    assert.equal(await activeMenu(page), "today");
    assert.match(await page.locator(".crumbs").innerText(), /Today\s*End of day/);
    await page.locator(".crumb-link").click();
    await page.waitForFunction(() => location.hash === "#today");
    assert.equal(await page.locator(".crumbs").count(), 0);
    await context.close();
  });

  it("follows changes of the address and moves the address with the menu and tabs", async () => {
    const { page, context } = await open("general");
    await page.evaluate(() => (location.hash = "privacy"));
    await page.getByRole("heading", { level: 1, name: "Privacy & data" }).waitFor();
    await page.locator('.menu [data-page="reminders"]').click();
    await page.waitForFunction(() => location.hash === "#reminders");
    assert.equal(await activeMenu(page), "reminders");
    await page.locator(".settings-button").click();
    await page.waitForFunction(() => location.hash === "#breaks");
    await page.locator(".settings-tab", { hasText: "Keyboard shortcuts" }).click();
    await page.waitForFunction(() => location.hash === "#shortcuts");
    await page.locator(".brand").click();
    await page.waitForFunction(() => location.hash === "#today");
    await context.close();
  });

  it("shows the quiet-mode line while quiet mode is on, and turns it off from there", async () => {
    const { page, context, calls } = await openRecorded("today");
    assert.equal(await page.locator(".quiet-line").count(), 0);
    await page.evaluate(() => window.opener.__quillmateMock("dnd_set", { on: true }));
    await page.locator(".quiet-line", { hasText: "Quiet mode on · turn off" }).click();
    await page.locator(".quiet-line").waitFor({ state: "detached" });
    assert.deepEqual((await calls("dnd_set")).map((c) => c.args), [{ on: true }, { on: false }]);
    await context.close();
  });

  it("keeps a status message 6 s, and a second one gets the full 6 s again", async () => {
    const { page, context } = await open("privacy", { clock: true });
    // From here on the page's time moves only when the test moves it.
    await page.clock.pauseAt(Date.now() + 60_000);
    const toast = page.locator(".toast");
    await page.getByRole("button", { name: "Export", exact: true }).click();
    await toast.waitFor();
    assert.equal(await toast.innerText(), "Exported");
    await page.clock.runFor(5999);
    assert.equal(await toast.count(), 1);
    await page.clock.runFor(1);
    await toast.waitFor({ state: "detached" });

    await page.getByRole("button", { name: "Export", exact: true }).click();
    await toast.waitFor();
    await page.clock.runFor(4000);
    await page.getByRole("button", { name: "Export", exact: true }).click();
    await page.clock.runFor(5999);
    assert.equal(await toast.count(), 1);
    await page.clock.runFor(1);
    await toast.waitFor({ state: "detached" });
    await context.close();
  });
});

describe("general settings", () => {
  it("each control sends a patch of only its own key", async () => {
    const { page, context, calls } = await openRecorded("general");
    const size = page.getByRole("combobox", { name: "Nilo size" });
    await size.click();
    await page.getByRole("option", { name: "Medium" }).click();
    await page.waitForFunction(() => document.querySelector('[aria-label="Nilo size"]')?.textContent?.includes("Medium"));
    const walk = page.locator(".setting-row", { hasText: "Walk around" }).getByRole("switch");
    await walk.click();
    await page.waitForFunction((el) => el.getAttribute("aria-checked") === "false", await walk.elementHandle());
    await page.locator(".setting-row", { hasText: "Reduce motion" }).getByRole("switch").click();
    const sets = (await calls("prefs_set")).map((c) => c.args);
    assert.deepEqual(sets, [{ patch: { robotSize: 128 } }, { patch: { roam: false } }, { patch: { reducedMotion: true } }]);
    await context.close();
  });

  it("shows the settings shortcut, or Off when there is none", async () => {
    const { page, context } = await open("general");
    assert.equal(await page.locator(".key-box").innerText(), "Ctrl+Alt+S");
    assert.match(await page.locator(".setting-row", { hasText: "Show Nilo only when needed" }).innerText(), /Use Ctrl\+Alt\+S to open Settings anytime\./);
    await page.evaluate(() => window.__quillmateMock("prefs_set", { patch: { navigationShortcuts: { general: "" } } }));
    await page.locator(".key-box", { hasText: "Off" }).waitFor();
    assert.match(await page.locator(".setting-row", { hasText: "Show Nilo only when needed" }).innerText(), /Use your Settings shortcut to open Settings anytime\./);
    await context.close();
  });

  it("choosing Hinglish re-renders the page, and the language names stay as written", async () => {
    const { page, context } = await open("general");
    await page.getByRole("combobox").first().click();
    await page.getByRole("option", { name: "Hinglish" }).click();
    await page.locator(".settings-tab", { hasText: "Privacy aur data" }).waitFor();
    await page.getByRole("combobox").first().click();
    assert.deepEqual(await page.getByRole("option").allInnerTexts(), ["English", "Hinglish"]);
    await page.keyboard.press("Escape");
    assert.equal(await page.evaluate(() => document.title), "Nilo · Tumhara roz ka saathi");
    await context.close();
  });
});

describe("privacy page", () => {
  it("exports and then shows where the file went", async () => {
    const { page, context, calls } = await openRecorded("privacy");
    const row = page.locator(".setting-row", { hasText: "Export everything" });
    assert.match(await row.innerText(), /Saves your reminders, tasks, projects and settings/);
    await page.getByRole("button", { name: "Export", exact: true }).click();
    await row.locator("text=Saved to Documents").waitFor();
    assert.match(await row.innerText(), /Saved to Documents\\Quillmate export \(browser preview\)\.json/);
    assert.equal((await calls("data_export")).length, 1);
    await context.close();
  });

  it("deletes everything only after the confirmation, and keeps the saved path shown", async () => {
    const { page, context, calls } = await openRecorded("privacy");
    await page.getByRole("button", { name: "Export", exact: true }).click();
    await page.locator("text=Saved to").waitFor();

    await page.getByRole("button", { name: "Delete…" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.waitFor();
    assert.match(await dialog.innerText(), /Delete everything\?/);
    assert.match(await dialog.innerText(), /The daily backups go too, so this can’t be undone\./);
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Keep it");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    assert.equal((await calls("data_delete_all")).length, 0);

    await page.getByRole("button", { name: "Delete…" }).click();
    await page.getByRole("button", { name: "Delete for good" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.locator(".toast", { hasText: "Everything deleted. Fresh start." }).waitFor();
    assert.equal((await calls("data_delete_all")).length, 1);
    await page.getByRole("heading", { level: 1, name: "Privacy & data" }).waitFor();
    assert.match(await page.locator(".setting-row", { hasText: "Export everything" }).innerText(), /Saved to/);
    await context.close();
  });
});

describe("screenshots", () => {
  it("frame in light and dark, English and Hinglish", async () => {
    for (const language of ["en", "hinglish"]) {
      for (const theme of ["light", "dark"]) {
        const { page, context } = await open("general");
        await page.locator(".topbar").getByRole("radio", { name: theme === "light" ? "Light" : "Dark" }).click();
        if (language === "hinglish") {
          await page.evaluate(() => window.__quillmateMock("prefs_set", { patch: { language: "hinglish" } }));
          await page.locator(".settings-tab", { hasText: "Privacy aur data" }).waitFor();
        }
        await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: `${shots}workspace-general-${theme}-${language}.png` });
        await page.locator(".settings-tab").last().click();
        await page.locator(".privacy-list").waitFor();
        await page.locator(".setting-row").first().getByRole("button").click();
        await page.locator(".toast").waitFor();
        await page.screenshot({ path: `${shots}workspace-privacy-${theme}-${language}.png` });
        await page.locator('.menu [data-page="today"]').click();
        await page.locator(".day-hero").waitFor();
        await page.screenshot({ path: `${shots}workspace-today-${theme}-${language}.png` });
        await context.close();
      }
    }
    const { page, context } = await open("general", { viewport: { width: 720, height: 760 } });
    await page.screenshot({ path: `${shots}workspace-narrow.png` });
    const size = page.getByRole("combobox", { name: "Nilo size" });
    await size.click();
    const control = await size.boundingBox();
    const list = await page.getByRole("listbox").boundingBox();
    // Near the bottom of a short window the list opens upwards, 6 px over the control.
    assert.ok(Math.abs(list.y + list.height - (control.y - 6)) <= 1, JSON.stringify({ control, list }));
    assert.ok(list.width <= 720 - 16);
    await page.screenshot({ path: `${shots}workspace-select-open.png` });
    await context.close();
  });
});

describe("keyboard shortcuts page", () => {
  it("captures physical keys, refuses duplicates and four keys, and resets", async () => {
    const { page, context, errors } = await open("shortcuts");
    await page.getByRole("heading", { level: 1, name: "Keyboard shortcuts" }).waitFor();
    const toast = (text) => page.locator(".toast", { hasText: text }).waitFor();

    await page.getByRole("button", { name: "Shortcut Ctrl+Alt+N. Click to change" }).click();
    await page.getByRole("button", { name: "Press the new shortcut, or Esc to cancel" }).waitFor();
    await page.keyboard.press("Control+Alt+Digit1");
    await toast("Shortcut is now Ctrl+Alt+1");
    await page.getByRole("button", { name: "Shortcut Ctrl+Alt+1. Click to change" }).waitFor();

    // Tasks already has Ctrl+Alt+T: refused before anything is sent.
    await page.getByRole("button", { name: "Shortcut Ctrl+Alt+1. Click to change" }).click();
    await page.keyboard.press("Control+Alt+KeyT");
    await toast("that shortcut is already assigned to another action");
    await page.getByRole("button", { name: "Shortcut Ctrl+Alt+1. Click to change" }).click();
    await page.keyboard.press("Control+Alt+Shift+KeyA");
    await toast("Use at most three keys for a shortcut.");
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "Shortcut Ctrl+Alt+1. Click to change" }).waitFor();

    // Back to the default, then off.
    await page.locator(".setting-row", { hasText: "Notes" }).getByRole("button", { name: "Reset" }).click();
    await page.getByRole("button", { name: "Shortcut Ctrl+Alt+N. Click to change" }).waitFor();
    await page.locator(".setting-row", { hasText: "Notes" }).getByRole("button", { name: "Disable" }).click();
    await toast("Shortcut disabled");
    await page.getByRole("button", { name: "Shortcut Off. Click to change" }).waitFor();
    await page.screenshot({ path: `${shots}workspace-shortcuts.png` });
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe("the browser of the tests", () => {
  it("leaves the runner's home as it was", async () => {
    // The runner's folders as the browser would find them.
    const runner = fs.mkdtempSync(path.join(os.tmpdir(), "nilora-runner-"));
    const folders = { HOME: "", XDG_CONFIG_HOME: ".config", XDG_CACHE_HOME: ".cache", XDG_DATA_HOME: ".local/share", XDG_STATE_HOME: ".local/state" };
    const saved = {};
    for (const [name, sub] of Object.entries(folders)) {
      saved[name] = process.env[name];
      process.env[name] = path.join(runner, sub);
      fs.mkdirSync(process.env[name], { recursive: true });
    }
    const listing = () => fs.readdirSync(runner, { recursive: true }).sort();
    const before = listing();
    const server = await serveDist();
    try {
      const browser = await launchChromium();
      const page = await browser.newPage();
      await page.goto(`${server.origin}/settings.html#privacy`);
      await page.getByRole("button", { name: "Export", exact: true }).click();
      await page.locator("text=Saved to Documents").waitFor();
      await browser.close();
      assert.deepEqual(listing(), before);
    } finally {
      await server.close();
      for (const [name, value] of Object.entries(saved)) {
        if (value === undefined) delete process.env[name];
        else process.env[name] = value;
      }
      fs.rmSync(runner, { recursive: true, force: true });
    }
  });
});
