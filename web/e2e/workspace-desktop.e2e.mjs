// The general and privacy pages against the real native side: the desktop
// program on a virtual display, its web engine reached over DevTools.
// Needs a built program (scripts/build.sh) and DISPLAY (scripts/test-app.sh
// provides one): node --test web/e2e/workspace-desktop.e2e.mjs
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const launcher = fileURLToPath(new URL("../../tests/app/launch.mjs", import.meta.url));
const missing = !fs.existsSync(launcher)
  ? "the desktop test launcher is not in this tree"
  : !process.env.DISPLAY
    ? "no display (run it through scripts/test-app.sh)"
    : null;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe("workspace pages in the desktop program", { skip: missing ?? false }, () => {
  let app;
  let home;
  let child;
  let client;

  // Polls an expression until it is truthy; the program answers asynchronously.
  async function until(expression, ms = 20000) {
    const end = Date.now() + ms;
    let last;
    while (Date.now() < end) {
      try {
        last = await app.evaluate(client, expression);
        if (last) return last;
      } catch (e) {
        last = e;
      }
      await sleep(50);
    }
    throw new Error(`never true: ${expression} (last: ${last})`);
  }
  const stored = (key) =>
    app.evaluate(client, `window.__NILORA_BRIDGE__.then((b) => b.invoke("prefs_get", {})).then((p) => p[${JSON.stringify(key)}])`);
  const click = (selector, text) =>
    app.evaluate(
      client,
      `[...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.trim() === ${JSON.stringify(text)}).click(), true`,
    );

  before(async () => {
    app = await import(launcher);
    home = app.makeHome();
    // The export goes to the Documents folder of this home.
    process.env.HOME = home.dir;
    const port = await app.freePort();
    child = app.launch(home, port);
    const pet = await app.waitForTarget(port, "nilo://app/pet.html", child);
    const petClient = await app.connect(port, pet);
    await app.waitForBridge(petClient);
    // No shell menu opens the workspace yet; the pet window is pointed at it instead.
    await app.evaluate(petClient, `location.href = "nilo://app/settings.html#general"; true`);
    await petClient.close().catch(() => undefined);
    const page = await app.waitForTarget(port, "nilo://app/settings.html", child);
    client = await app.connect(port, page);
    await until(`!!document.querySelector('[aria-label="Nilo size"]')`);
  });

  after(async () => {
    await client?.close().catch(() => undefined);
    if (child) await app.stop(child);
    if (home) app.removeHome(home);
  });

  it("choosing Medium stores robotSize 128", async () => {
    assert.equal(await stored("robotSize"), 96);
    await app.evaluate(client, `document.querySelector('[aria-label="Nilo size"]').click(), true`);
    await until(`!!document.querySelector('[role=option]')`);
    await click("[role=option]", "Medium");
    await until(`document.querySelector('[aria-label="Nilo size"]').textContent.includes("Medium")`);
    assert.equal(await stored("robotSize"), 128);
  });

  it("exports into the Documents folder and shows the path", async () => {
    await app.evaluate(client, `location.hash = "privacy", true`);
    await until(`!!document.querySelector(".privacy-list")`);
    await click("button", "Export");
    const text = await until(`document.body.innerText.match(/Saved to (.+\\.json)/)?.[1]`);
    assert.equal(path.dirname(text), path.join(home.dir, "Documents"));
    const file = JSON.parse(fs.readFileSync(text, "utf8"));
    assert.equal(file.format, "quillmate-export-1");
    await until(`document.querySelector(".toast")?.innerText === "Exported"`);
  });

  it("deletes everything after the confirmation and the settings read their defaults", async () => {
    await click("button", "Delete…");
    await until(`!!document.querySelector("dialog[open]")`);
    await app.evaluate(
      client,
      `[...document.querySelectorAll("dialog button")].find((b) => b.textContent.includes("Delete for good")).click(), true`,
    );
    await until(`document.querySelector(".toast")?.innerText === "Everything deleted. Fresh start."`);
    assert.equal(await app.evaluate(client, `!!document.querySelector("dialog[open]")`), false);
    assert.equal(await stored("robotSize"), 96);
  });
});
