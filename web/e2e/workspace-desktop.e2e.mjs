// The general and privacy pages against the real native side: the desktop
// program on a virtual display, its web engine reached over DevTools.
// Needs a built program (scripts/build.sh) and DISPLAY (scripts/test-app.sh
// provides one): node --test web/e2e/workspace-desktop.e2e.mjs
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { missing, openWorkspace, startDesktop, stopDesktop, until as untilIn } from "./desktop.mjs";

describe("workspace pages in the desktop program", { skip: missing ?? false }, () => {
  let desktop;
  let app;
  let home;
  let client;

  const until = (expression, ms) => untilIn(client, expression, ms);
  const stored = (key) =>
    app.evaluate(client, `window.__NILORA_BRIDGE__.then((b) => b.invoke("prefs_get", {})).then((p) => p[${JSON.stringify(key)}])`);
  const click = (selector, text) =>
    app.evaluate(
      client,
      `[...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.trim() === ${JSON.stringify(text)}).click(), true`,
    );

  before(async () => {
    // The export goes to the Documents folder of this home.
    desktop = await startDesktop((h) => (process.env.HOME = h.dir));
    ({ app, home } = desktop);
    client = await openWorkspace(desktop, "general");
    await until(`!!document.querySelector('[aria-label="Nilo size"]')`);
  });

  after(() => stopDesktop(desktop, client));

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
