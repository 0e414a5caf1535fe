// The layout guard: every workspace page and the sticky note, in English and
// Hinglish, at the workspace's default size, its smallest, a small screen's and
// at large display scaling, with some data in them; and the pet's menu, panel
// and quick input at every display scaling. No control or text of a card may
// lie outside the card or the window, none may be cut off, no two controls may
// overlap, no table heading may break over lines, the current page's menu entry
// and Settings stay in view, and the pet window never outgrows the work area.
// Run after `vite build`: node --test e2e/layout.e2e.mjs
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { pageIds } from "./pageTable.mjs";
import { browserSuite, recordingHost, shots } from "./workspaceServer.mjs";
import { layoutProblems } from "./layoutCheck.mjs";
import { seedPreview as seed } from "./seed.mjs";

const suite = browserSuite();

// The workspace window's client area: its default size, its smallest, a small
// screen's, and a 1366x768 screen (a 40 px taskbar) at 125 % and 150 % display
// scaling, where the window holds no more than the work area.
const sizes = [
  { width: 1180, height: 800, scale: 1 },
  { width: 900, height: 600, scale: 1 },
  { width: 1093, height: 582, scale: 1.25 },
  { width: 911, height: 485, scale: 1.5 },
  { width: 640, height: 440, scale: 1 },
];
/** The screen of the scaled sizes: 1366x768 with a 40 px taskbar, in physical pixels. */
const screen = { width: 1366, height: 768, workHeight: 728 };
const scalings = [1, 1.25, 1.5];
const sizeName = (size) => `${size.width}x${size.height}${size.scale === 1 ? "" : ` at ${size.scale * 100} %`}`;

/** Sizes the page's window as the display scaling would: CSS pixels at the scale's device pixel ratio. */
const sessions = new WeakMap();
async function resize(page, size) {
  // The override lasts as long as the session that made it.
  if (!sessions.has(page)) sessions.set(page, await page.context().newCDPSession(page));
  await sessions.get(page).send("Emulation.setDeviceMetricsOverride", {
    width: size.width,
    height: size.height,
    deviceScaleFactor: size.scale,
    mobile: false,
    screenWidth: size.screenWidth ?? size.width,
    screenHeight: size.screenHeight ?? size.height,
  });
  await page.waitForFunction(([w, h]) => Math.abs(window.innerWidth - w) <= 1 && Math.abs(window.innerHeight - h) <= 1, [size.width, size.height], { polling: 50 });
}

/**
 * The pet window takes the height its page asks for, as the desktop program's
 * does: done once the page has asked for its column's height and the window has it.
 */
async function fitPet(pet, calls, scale, area) {
  for (let round = 0; round < 100; round++) {
    const [want, now] = await pet.evaluate(() => [Math.ceil(document.querySelector(".pet-column").getBoundingClientRect().height) + 8, window.innerHeight]);
    const asked = Math.round((await calls("pet_fit")).at(-1)?.args.height ?? 0);
    if (asked === want && Math.abs(now - want) <= 1) return want;
    if (asked === want) await resize(pet, { width: 280, height: want, scale, screenWidth: area.width, screenHeight: area.height });
    else await pet.waitForTimeout(30);
  }
  throw new Error("the pet window never settled on a height");
}

/**
 * Opens the quick menu with a click on the robot and, once the window is
 * fitted to it, rests the pointer on it. The menu closes itself after a quiet
 * while away from the pointer, which fitting the window can take on a loaded
 * machine; then it is opened again.
 */
async function openQuickMenu(pet, fitted) {
  const menu = pet.locator(".nilo-quick-menu");
  for (let attempt = 1; ; attempt++) {
    await pet.locator(".pet-robot").click();
    await menu.locator(".menu-day").waitFor();
    await fitted();
    const error = await menu.hover({ timeout: 5000 }).then(() => null, (e) => e);
    if (!error) return;
    if (attempt === 3 || (await menu.count()) > 0) throw error;
  }
}

/**
 * Whether the current page's entry of the menu and the Settings button show
 * whole, inside the window and inside every box that scrolls them, and whether
 * the window itself stays unscrolled.
 */
function sidebarProblems() {
  const problems = [];
  const whole = (el, what) => {
    if (!el) return;
    const r = el.getBoundingClientRect();
    const boxes = [{ left: 0, top: 0, right: document.documentElement.clientWidth, bottom: document.documentElement.clientHeight }];
    for (let at = el.parentElement; at; at = at.parentElement) {
      const style = getComputedStyle(at);
      if (style.overflowX !== "visible" || style.overflowY !== "visible") boxes.push(at.getBoundingClientRect());
    }
    for (const b of boxes) {
      if (r.left < b.left - 1 || r.right > b.right + 1 || r.top < b.top - 1 || r.bottom > b.bottom + 1) {
        problems.push(`${what} is not in view (${Math.round(r.left)},${Math.round(r.top)}..${Math.round(r.right)},${Math.round(r.bottom)})`);
        return;
      }
    }
  };
  whole(document.querySelector('.menu [aria-current="page"]'), "the current page's menu entry");
  whole(document.querySelector(".settings-button"), "the Settings button");
  // The content area scrolls, never the window: the window's tinted background is one screen high.
  const page = document.scrollingElement;
  if (page.scrollHeight > page.clientHeight + 1) problems.push(`the window scrolls (${page.scrollHeight} of ${page.clientHeight}) past its background`);
  return problems;
}
/**
 * The sidebar's parts (the logo, the entries, the heading, the quiet-mode
 * line, Settings, the caption) that show only in part: cut by the window or a
 * box that scrolls or hides them, or covered by the bottom part that sticks
 * over the entries scrolling under it. Each shows whole or not at all; the
 * logo shows whole.
 */
function sidebarCuts() {
  const problems = [];
  const cover = document.querySelector(".sidebar-bottom");
  const sticks = getComputedStyle(cover).position === "sticky";
  const view = { left: 0, top: 0, right: document.documentElement.clientWidth, bottom: document.documentElement.clientHeight };
  const parts = document.querySelectorAll(".sidebar .brand-logo, .brand, .menu-button, .menu-heading, .quiet-line, .settings-button, .sidebar-caption");
  for (const el of parts) {
    if (el.getClientRects().length === 0) continue;
    const r = el.getBoundingClientRect();
    let { left, right, top, bottom } = r;
    const clip = (b) => {
      [left, right, top, bottom] = [Math.max(left, b.left), Math.min(right, b.right), Math.max(top, b.top), Math.min(bottom, b.bottom)];
    };
    clip(view);
    for (let at = el.parentElement; at; at = at.parentElement) {
      const style = getComputedStyle(at);
      if (style.overflowX !== "visible" || style.overflowY !== "visible") clip(at.getBoundingClientRect());
    }
    if (sticks && !cover.contains(el)) clip({ ...view, bottom: cover.getBoundingClientRect().top });
    const whole = right - left >= r.width - 1 && bottom - top >= r.height - 1;
    const hidden = right - left <= 1 || bottom - top <= 1;
    const name = el.classList.contains("brand-logo") ? "the logo" : `${el.className.split(" ")[0]} "${(el.getAttribute("aria-label") ?? el.textContent).trim().slice(0, 30)}"`;
    const where = `${Math.round(left)},${Math.round(top)}..${Math.round(right)},${Math.round(bottom)} of ${Math.round(r.left)},${Math.round(r.top)}..${Math.round(r.right)},${Math.round(r.bottom)}`;
    if (name === "the logo" ? !whole : !whole && !hidden) problems.push(`${name} shows in part (${where})`);
  }
  return problems;
}
const languages = ["en", "hinglish"];

/** Waits until the page has drawn its content and nothing moves any more. */
async function settled(page) {
  await page.waitForFunction(() => !document.querySelector(".page-loading"));
  await page.evaluate(() => document.fonts.ready);
  let before = "";
  for (let round = 0; round < 40; round++) {
    // Read after a whole rendering step, so what the page measures once
    // laid out (the sidebar's fit, by a resize observer) has been applied.
    const now = await page.evaluate(async () => {
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      const root = document.getElementById("root");
      const r = root.getBoundingClientRect();
      const side = document.querySelector(".sidebar")?.className ?? "";
      return `${root.querySelectorAll("*").length}:${r.height}:${document.body.innerText.length}:${side}`;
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
      const context = await suite.browser.newContext({ viewport: { width: 1180, height: 800 } });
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
        await resize(page, size);
        for (const id of pageIds) {
          await page.evaluate((hash) => (location.hash = hash), id);
          await page.waitForFunction((hash) => document.querySelector(".workspace-main") && location.hash === `#${hash}`, id);
          const where = `${id} ${language} ${sizeName(size)}`;
          found.push(...(await problemsAt(page, where)));
          found.push(...(await page.evaluate(sidebarProblems)).map((p) => `${where}: ${p}`));
        }
      }
      assert.deepEqual(found, []);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  // The smallest windows: 1366x768 at 200 % (a strip across the top), a
  // 700x500 window, and a 1280x800 screen's work area beside it, where the
  // longer Hinglish entries need more than the full sidebar's room.
  it("shows every sidebar entry whole or not at all, and the logo whole, at 200 %, at 700x500 and in a short window", async () => {
    const found = [];
    const small = [
      { width: 683, height: 364, scale: 2 },
      { width: 700, height: 500, scale: 1 },
      { width: 1180, height: 740, scale: 1 },
    ];
    for (const language of languages) {
      const context = await suite.browser.newContext({ viewport: { width: 1180, height: 800 } });
      await context.addInitScript((lang) => window.localStorage.setItem("nilo-language", lang), language);
      const { host: page, mock } = await recordingHost(context, suite.server.origin);
      await page.evaluate(() => document.fonts.ready);
      for (const quiet of [false, true]) {
        await mock("dnd_set", { on: quiet });
        await page.waitForFunction((on) => !!document.querySelector(".quiet-line") === on, quiet);
        for (const size of small) {
          await resize(page, size);
          for (const id of pageIds) {
            await page.evaluate((hash) => (location.hash = hash), id);
            await page.waitForFunction((hash) => document.querySelector(".workspace-main") && location.hash === `#${hash}`, id);
            // Two frames: the page's effects (the current entry scrolled into view) have run.
            await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
            const where = `${id} ${language}${quiet ? " quiet" : ""} ${sizeName(size)}`;
            found.push(...(await page.evaluate(sidebarCuts)).map((p) => `${where}: ${p}`));
          }
        }
      }
      await context.close();
    }
    assert.deepEqual(found, []);
  });

  it("the sticky note, open and folded, at the workspace's sizes and its own", async () => {
    const found = [];
    for (const language of languages) {
      const context = await suite.browser.newContext({ viewport: { width: 1180, height: 800 } });
      await context.addInitScript((lang) => window.localStorage.setItem("nilo-language", lang), language);
      const page = await context.newPage();
      await page.goto(`${suite.server.origin}/sticky.html#preview-note-1`);
      await page.locator(".sticky-sheet").waitFor();
      for (const folded of [false, true]) {
        await page.evaluate((collapsed) => window.__quillmateMock("note_set", { id: "preview-note-1", flags: { collapsed } }), folded);
        await page.locator(`.sticky-sheet${folded ? ".is-folded" : ":not(.is-folded)"}`).waitFor();
        const own = folded ? [{ width: 260, height: 40 }, { width: 180, height: 40 }] : [{ width: 260, height: 240 }, { width: 180, height: 120 }];
        for (const size of [sizes[0], sizes.at(-1), ...own]) {
          await page.setViewportSize({ width: size.width, height: size.height });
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

  it("the pet's menu, panel and quick input stay inside the work area at every display scaling", async () => {
    const found = [];
    const context = await suite.browser.newContext({ viewport: { width: 1180, height: 800 }, reducedMotion: "reduce" });
    // A morning, whenever the test runs: the seeded reminder due in three hours
    // is due today, so the reminders panel has a row.
    await context.clock.install({ time: new Date("2026-03-10T09:30:00") });
    const { host, calls, mock } = await recordingHost(context, suite.server.origin);
    await seed(host);
    for (let i = 0; i < 6; i++) {
      await mock("reminder_create", { text: `Call the bank about the second card, part ${i + 1}`, due: "2099-01-01T09:00", repeat: null, afterCall: false });
    }
    await mock("prefs_set", { patch: { onboarded: true, shortcut: "Ctrl+Alt+Space" } });
    const [pet] = await Promise.all([context.waitForEvent("page"), host.evaluate(() => window.open("/pet.html", "pet", "width=280,height=300"))]);
    await pet.locator(".pet-stage").waitFor();
    for (const scale of scalings) {
      const area = { width: Math.floor(screen.width / scale), height: Math.floor(screen.workHeight / scale) };
      const fitted = () => fitPet(pet, calls, scale, area);
      const look = async (what) => {
        const height = await fitted();
        const where = `${what} at ${scale * 100} %`;
        if (height > area.height - 2) found.push(`${where}: the window is ${height} px tall, the work area ${area.height} px`);
        found.push(...(await pet.evaluate(layoutProblems, { upright: true })).map((p) => `${where}: ${p}`));
        if (scale === 1.5 && what.startsWith("menu back from focus")) {
          // Taken through the session that sized the window: the driver's own screenshot keeps its older size.
          const { data } = await sessions.get(pet).send("Page.captureScreenshot", { format: "png" });
          writeFileSync(`${shots}pet-fit-${what.replace(/\W+/g, "-")}.png`, Buffer.from(data, "base64"));
        }
      };
      await resize(pet, { width: 280, height: 300, scale, screenWidth: area.width, screenHeight: area.height });
      const menu = pet.locator(".nilo-quick-menu");
      // The largest robot leaves the least room; at 100 % the default one is checked too.
      for (const robotSize of scale === 1 ? [96, 160] : [160]) {
        await mock("prefs_set", { patch: { robotSize } });
        await pet.waitForFunction((w) => Math.abs(document.querySelector(".pet-stage").getBoundingClientRect().width - w) < 1, robotSize * 1.3);
        await openQuickMenu(pet, fitted);
        await look(`menu, robot ${robotSize}`);
        for (const sub of ["focus", "pause"]) {
          await menu.getByRole("button", { name: sub === "focus" ? /Start focus session/ : /Pause break reminders/ }).click();
          await pet.locator(`.nilo-quick-menu[data-page="${sub}"]`).waitFor();
          await look(`menu ${sub}, robot ${robotSize}`);
          await pet.keyboard.press("Escape");
          await pet.locator('.nilo-quick-menu[data-page="main"] .menu-day').waitFor();
          await look(`menu back from ${sub}, robot ${robotSize}`);
        }
        await menu.getByRole("button", { name: /Reminders/ }).click();
        await pet.locator(".pet-panel .panel-row").first().waitFor();
        await look(`reminders panel, robot ${robotSize}`);
        await pet.locator(".pet-panel .panel-text").first().click();
        await pet.locator(".reminder-detail").waitFor();
        await look(`reminder detail, robot ${robotSize}`);
        await pet.keyboard.press("Escape");
        await pet.locator(".pet-panel .panel-row").first().waitFor();
        await fitted();
        await pet.locator(".pet-panel .panel-close").click();
        await fitted();
        await openQuickMenu(pet, fitted);
        await menu.getByRole("button", { name: "Add a reminder" }).click();
        await pet.locator(".qi-field").fill("call the landlord tomorrow at 5 pm about the deposit");
        await pet.locator(".qi-line").waitFor();
        await look(`quick input, robot ${robotSize}`);
        await pet.keyboard.press("Escape");
        await pet.locator(".qi-field").waitFor({ state: "detached" });
        await fitted();
      }
    }
    await context.close();
    assert.deepEqual(found, []);
  });
  // At 200 % on a 1366x768 screen the menu and the panel scroll inside; what
  // replaces them (a sub-page, the panel, the quick input, a reminder's detail)
  // starts at its top, its title and Back button in view.
  for (const language of ["en", "hinglish"]) {
    it(`opens every pet page and panel at its top after a scrolled one, and spaces the reminder detail's lines: ${language}`, async () => {
      const scale = 2;
      const area = { width: Math.floor(screen.width / scale), height: Math.floor(screen.workHeight / scale) };
      const context = await suite.browser.newContext({ viewport: { width: 1180, height: 800 }, reducedMotion: "reduce" });
      await context.clock.install({ time: new Date("2026-03-10T09:30:00") });
      await context.addInitScript((lang) => window.localStorage.setItem("nilo-language", lang), language);
      const { host, calls, mock } = await recordingHost(context, suite.server.origin);
      for (let i = 0; i < 8; i++) {
        await mock("reminder_create", { text: `Call the bank about the second card, part ${i + 1}`, due: `2026-03-10T${13 + (i % 8)}:00`, repeat: null, afterCall: false });
      }
      await mock("prefs_set", { patch: { onboarded: true, robotSize: 160 } });
      const [pet] = await Promise.all([context.waitForEvent("page"), host.evaluate(() => window.open("/pet.html", "pet", "width=280,height=300"))]);
      await pet.locator(".pet-stage").waitFor();
      await resize(pet, { width: 280, height: 300, scale, screenWidth: area.width, screenHeight: area.height });
      const fitted = () => fitPet(pet, calls, scale, area);
      const menu = pet.locator(".nilo-quick-menu");
      const panel = pet.locator(".pet-panel");
      /** Scrolls a box to its end; the box must really scroll, or the check below proves nothing. */
      const scrollDown = async (box, what) => {
        const top = await box.evaluate((el) => {
          el.scrollTop = el.scrollHeight;
          return el.scrollTop;
        });
        assert.ok(top > 0, `${what} scrolls at 200 %`);
      };
      /** Where the page's scrolls stand and whether `first` shows whole inside `box`. */
      const atTop = (box, first) =>
        pet.evaluate(
          ([boxSel, firstSel]) => {
            const el = document.querySelector(boxSel);
            const head = document.querySelector(firstSel);
            const b = el.getBoundingClientRect();
            const h = head.getBoundingClientRect();
            return { scroll: el.scrollTop, page: document.scrollingElement.scrollTop, headShows: h.top >= b.top - 0.5 && h.top >= -0.5 };
          },
          [box, first],
        );
      const top = { scroll: 0, page: 0, headShows: true };
      // As a page opens, the window still has the size fitted to the page it
      // replaced, so its title may stand outside the view for the moment
      // before the window fits it: what must be gone at once is the scroll
      // the replaced page had; the title shows once the window is fitted.
      const unscrolled = async (box, first, what) => {
        const { scroll, page } = await atTop(box, first);
        assert.deepEqual({ scroll, page }, { scroll: 0, page: 0 }, what);
      };
      const openMenu = async () => {
        await openQuickMenu(pet, fitted);
        await scrollDown(menu, "the menu");
      };

      // The two sub-pages (the focus row, then the pause row of the list), and back.
      for (const [row, sub] of [[2, "focus"], [3, "pause"]]) {
        await openMenu();
        await menu.locator(".menu-list .menu-row").nth(row).click();
        await pet.locator(`.nilo-quick-menu[data-page="${sub}"]`).waitFor();
        await unscrolled(".nilo-quick-menu", ".menu-back", `the ${sub} page as it opens`);
        await fitted();
        assert.deepEqual(await atTop(".nilo-quick-menu", ".menu-back"), top, `the ${sub} page once fitted`);
        await scrollDown(menu, `the ${sub} page`);
        await pet.keyboard.press("Escape");
        await pet.locator('.nilo-quick-menu[data-page="main"]').waitFor();
        assert.deepEqual(await atTop(".nilo-quick-menu", ".menu-header"), top, `the main page back from ${sub}`);
        await pet.keyboard.press("Escape");
        await menu.waitFor({ state: "detached" });
      }

      // The quick input and the panel, each from a scrolled menu.
      await openMenu();
      await menu.locator(".menu-list .menu-row").first().click();
      await pet.locator(".qi-field").waitFor();
      assert.equal(await pet.evaluate(() => document.scrollingElement.scrollTop), 0, "the page under the quick input");
      await pet.keyboard.press("Escape");
      await pet.locator(".qi-field").waitFor({ state: "detached" });
      await openMenu();
      await menu.locator(".menu-tile").nth(3).click();
      await panel.locator(".panel-row").first().waitFor();
      await unscrolled(".pet-panel", ".panel-header", "the panel as it opens");

      // A reminder's detail from the scrolled panel, and its time line clear of the buttons.
      await fitted();
      assert.deepEqual(await atTop(".pet-panel", ".panel-header"), top, "the panel once fitted");
      // The panel scrolls as a whole when the screen is short, its list always.
      await panel.evaluate((el) => (el.scrollTop = el.scrollHeight));
      await scrollDown(panel.locator(".panel-scroll"), "the reminder list");
      await panel.locator(".panel-row:not(.is-done) .panel-text").last().click();
      await pet.locator(".reminder-detail").waitFor();
      await unscrolled(".pet-panel", ".panel-back", "the reminder detail as it opens");
      await fitted();
      assert.deepEqual(await atTop(".pet-panel", ".panel-back"), top, "the reminder detail once fitted");
      const gap = await pet.evaluate(() => document.querySelector(".detail-buttons").getBoundingClientRect().top - document.querySelector(".detail-time").getBoundingClientRect().bottom);
      assert.ok(gap >= 4, `the detail's time line is ${gap} px above its buttons`);
      await context.close();
    });
  }
});
