// The theme of every page: a forced theme and the system's scheme followed give
// the same colours, no frame shows the other theme while a page starts, and a
// page that follows the system follows a change of it while open.
// Run after `vite build`: node --test e2e/theme.e2e.mjs
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { browserSuite } from "./workspaceServer.mjs";

const suite = browserSuite();

const pages = ["/settings.html#general", "/sticky.html#preview-note-1", "/pet.html"];

/** Every custom property the style sheets set, read on the root and the body, and the canvas's scheme. */
function colours() {
  const names = new Set();
  const walk = (rules) => {
    for (const rule of rules) {
      if (rule.cssRules) walk(rule.cssRules);
      if (rule.style) for (const name of rule.style) if (name.startsWith("--")) names.add(name);
    }
  };
  for (const sheet of document.styleSheets) walk(sheet.cssRules);
  const read = (element) => {
    const style = getComputedStyle(element);
    const found = { scheme: style.colorScheme, background: style.backgroundColor, colour: style.color };
    for (const name of [...names].sort()) found[name] = style.getPropertyValue(name).trim();
    return found;
  };
  return { root: read(document.documentElement), body: read(document.body) };
}

/** A page opened with the system's scheme and the chosen appearance, both cached and set; the theme of every frame until then. */
async function open(path, system, appearance) {
  const context = await suite.browser.newContext({ colorScheme: system, viewport: { width: 900, height: 700 } });
  await context.addInitScript((look) => {
    window.localStorage.setItem("nilo-appearance", look);
    // What each frame paints with: the root's theme, set by the page's start
    // script; before it, the canvas's own scheme, which is the system's.
    window.__frames = [];
    const system = () => (window.matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light");
    const frame = () => {
      window.__frames.push({ theme: document.documentElement.getAttribute("data-theme"), system: system() });
      if (window.__frames.length < 600) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  }, appearance);
  const page = await context.newPage();
  await page.goto(suite.server.origin + path);
  await page.waitForFunction(() => (document.getElementById("root")?.childElementCount ?? 0) > 0);
  await page.waitForFunction(() => typeof window.__quillmateMock === "function");
  await page.evaluate((look) => window.__quillmateMock("prefs_set", { patch: { appearance: look } }), appearance);
  const theme = appearance === "system" ? system : appearance;
  await page.waitForFunction((t) => document.documentElement.getAttribute("data-theme") === t, theme);
  // A page that follows the system shows its scheme from the first frame. (A
  // forced theme is not asked this here: the preview's settings start at
  // "system", so its first answer briefly undoes the cached theme.)
  const frames = appearance === "system" ? (await page.evaluate(() => window.__frames)).map((f) => f.theme ?? f.system) : [];
  return { context, page, theme, frames };
}

/** Waits until the page has heard the system's new scheme (its own listener runs first), then reads its colours. */
async function systemTurns(page, scheme) {
  const heard = page.evaluate(
    (dark) =>
      new Promise((done) => {
        const query = window.matchMedia("(prefers-color-scheme: dark)");
        if (query.matches === dark) done();
        else query.addEventListener("change", () => done(), { once: true });
      }),
    scheme === "dark",
  );
  await page.emulateMedia({ colorScheme: scheme });
  await heard;
  return page.evaluate(colours);
}

describe("themes", () => {
  for (const path of pages) {
    it(`${path}: forced and system themes give the same colours, at start and when the system changes`, async () => {
      // One page open at a time: the pet page draws the robot in every frame,
      // and four at once on a loaded machine's two cores kept the last from
      // drawing its first frame for half a minute.
      const colour = {};
      const look = async (name, system, appearance, check) => {
        const opened = await open(path, system, appearance);
        try {
          assert.deepEqual([...new Set(opened.frames)].filter((t) => t !== opened.theme), [], `${name}: a frame in the other theme`);
          colour[name] = await opened.page.evaluate(colours);
          await check(opened.page);
        } finally {
          await opened.context.close();
        }
      };
      // A forced theme stays, whichever way the system turns.
      for (const [name, system, forced] of [
        ["forced dark", "light", "dark"],
        ["forced light", "dark", "light"],
      ]) {
        await look(name, system, forced, async (page) => {
          for (const turn of system === "light" ? ["dark", "light"] : ["light", "dark"])
            assert.deepEqual(await systemTurns(page, turn), colour[name], `${name}, the system ${turn}`);
        });
      }
      // Following the system: the forced theme's colours, and the other
      // scheme's as soon as the system turns.
      await look("system dark", "dark", "system", async (page) => {
        assert.deepEqual(colour["system dark"], colour["forced dark"]);
        assert.deepEqual(await systemTurns(page, "light"), colour["forced light"]);
      });
      await look("system light", "light", "system", async (page) => {
        assert.deepEqual(colour["system light"], colour["forced light"]);
        assert.deepEqual(await systemTurns(page, "dark"), colour["forced dark"]);
      });
      assert.notDeepEqual(colour["system dark"].root, colour["system light"].root);
    });
  }
});
