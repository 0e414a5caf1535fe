// The general, privacy, breaks, quiet and reminders pages against the real native side: the desktop
// program on a virtual display, its web engine reached over DevTools.
// Needs a built program (scripts/build.sh) and DISPLAY (scripts/test-app.sh
// provides one): node --test web/e2e/workspace-desktop.e2e.mjs
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { invokeNative, missing, openWorkspace, showPage, startDesktop, stopDesktop, typeInto, until as untilIn } from "./desktop.mjs";

/** Every file and folder under `dir` with its size and time, to compare before and after. */
function listing(dir) {
  return fs
    .readdirSync(dir, { recursive: true })
    .sort()
    .map((name) => {
      const at = fs.lstatSync(path.join(dir, name));
      return `${name} ${at.isDirectory() ? "dir" : at.size} ${at.mtimeMs}`;
    });
}

// The runner's own folders as this run sees them: a home with a Documents
// folder and the usual XDG folders in it. The program, started on a home of
// its own, must write nothing there, whatever the runner's environment says.
const runnerFolders = { HOME: "", XDG_CONFIG_HOME: ".config", XDG_CACHE_HOME: ".cache", XDG_DATA_HOME: ".local/share", XDG_STATE_HOME: ".local/state" };

describe("workspace pages in the desktop program", { skip: missing ?? false }, () => {
  let desktop;
  let app;
  let home;
  let client;
  let runner;
  let runnerBefore;
  const runnerEnv = {};

  const until = (expression, ms) => untilIn(client, expression, ms);
  const stored = (key) =>
    app.evaluate(client, `window.__NILORA_BRIDGE__.then((b) => b.invoke("prefs_get", {})).then((p) => p[${JSON.stringify(key)}])`);
  const click = (selector, text) =>
    app.evaluate(
      client,
      `[...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.trim() === ${JSON.stringify(text)}).click(), true`,
    );

  const native = (command, args) => invokeNative(client, command, args);
  const go = (hash, ready) => showPage(client, hash, ready);
  const fill = (selector, text) => typeInto(client, selector, text);

  before(async () => {
    runner = fs.mkdtempSync(path.join(os.tmpdir(), "nilora-runner-"));
    for (const [name, sub] of Object.entries(runnerFolders)) {
      runnerEnv[name] = process.env[name];
      process.env[name] = path.join(runner, sub);
      fs.mkdirSync(process.env[name], { recursive: true });
    }
    fs.mkdirSync(path.join(runner, "Documents"));
    runnerBefore = listing(runner);
    desktop = await startDesktop();
    ({ app, home } = desktop);
    client = await openWorkspace(desktop, "general");
    await until(`!!document.querySelector('[aria-label="Nilo size"]')`);
  });

  after(async () => {
    await stopDesktop(desktop, client);
    for (const [name, value] of Object.entries(runnerEnv)) {
      if (value === undefined) delete process.env[name];
      else process.env[name] = value;
    }
    if (runner) fs.rmSync(runner, { recursive: true, force: true });
  });

  it("no settings section of the Linux build speaks of Windows, in English or Hinglish", async () => {
    assert.equal(await native("app_platform", {}), "linux");
    const sections = ["breaks", "hours", "quiet", "personality", "shortcuts", "general", "privacy"];
    // Every text a user can meet: what is shown, and the names and tips of the controls.
    const texts = `[document.body.innerText, ...[...document.querySelectorAll("[title], [aria-label]")].flatMap((e) => [e.getAttribute("title") ?? "", e.getAttribute("aria-label") ?? ""])].join("\\n")`;
    try {
      for (const language of ["en", "hinglish"]) {
        await native("prefs_set", { patch: { language } });
        for (const section of sections) {
          // A fresh load of the section: nothing of the one before is left on the screen.
          await app.evaluate(client, `window.__before = true; location.hash = ${JSON.stringify(section)}; location.reload(), true`);
          await until(`!window.__before && document.querySelectorAll(".workspace-page .settings-section").length > 0`);
          const text = await app.evaluate(client, texts);
          assert.doesNotMatch(text, /Windows/, `${section} in ${language}:\n${text}`);
        }
      }
    } finally {
      await native("prefs_set", { patch: { language: "en" } });
      await go("general", '[aria-label="Nilo size"]');
      await until(`document.documentElement.lang === "en"`);
    }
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
    assert.equal(path.dirname(text), path.join(home.home, "Documents"));
    const file = JSON.parse(fs.readFileSync(text, "utf8"));
    assert.equal(file.format, "quillmate-export-1");
    await until(`document.querySelector(".toast")?.innerText === "Exported"`);
    assert.deepEqual(listing(runner), runnerBefore, "the runner's home after the export");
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

  it("turning water off on the breaks page is what nudges_get reads back", async () => {
    await go("breaks", "#switch-water");
    await app.evaluate(client, `document.querySelector("#switch-water").click(), true`);
    await until(`document.querySelector("#switch-water").getAttribute("aria-checked") === "false"`);
    const water = await until(`window.__NILORA_BRIDGE__.then((b) => b.invoke("nudges_get", {})).then((l) => { const w = l.find((n) => n.kind === "water"); return w.enabled === false && w; })`);
    assert.deepEqual(water, { kind: "water", enabled: false, intervalMinutes: 60, timerSeconds: 30 });
  });

  it("a pause from the quiet page is what quiet_get answers", async () => {
    await go("quiet", ".quiet-pause");
    const before = Date.now();
    await click(".quiet-pause button", "Pause break reminders");
    await until(`document.body.innerText.includes("Break reminders and chat are paused")`);
    const quiet = await native("quiet_get");
    assert.equal(quiet.dnd, false);
    // The page's default pause is an hour.
    assert.ok(Math.abs(quiet.pausedUntilMs - (before + 3_600_000)) < 120_000, JSON.stringify(quiet));
    await click("button", "Resume break reminders");
    await until(`!!document.querySelector(".quiet-pause")`);
    assert.equal((await native("quiet_get")).pausedUntilMs, null);
  });

  it("a reminder added and deleted through the reminders page comes and goes in reminders_active", async () => {
    await go("reminders", ".reminder-form");
    await fill('.reminder-form input[placeholder="Call the doctor"]', "Stretch at the desk");
    await until(`!document.querySelector(".reminder-form button[type=submit]").disabled`);
    await app.evaluate(client, `document.querySelector(".reminder-form button[type=submit]").click(), true`);
    await until(`[...document.querySelectorAll(".reminder-title")].some((e) => e.textContent === "Stretch at the desk")`);
    const added = await native("reminders_active");
    assert.deepEqual(added.map((r) => [r.text, r.repeat, r.nextDue === r.due]), [["Stretch at the desk", null, true]]);
    await app.evaluate(
      client,
      `[...document.querySelectorAll(".reminder-row")].find((r) => r.textContent.includes("Stretch at the desk")).querySelector(".is-danger").click(), true`,
    );
    await until(`!!document.querySelector("dialog[open]")`);
    await app.evaluate(client, `document.querySelector("dialog[open] .is-danger").click(), true`);
    await until(`document.body.innerText.includes("No reminders yet. Add one above.")`);
    assert.deepEqual(await native("reminders_active"), []);
  });

  it("leaves the runner's home as it was, once the program has ended", async () => {
    await stopDesktop(desktop, client);
    desktop = client = undefined;
    assert.deepEqual(listing(runner), runnerBefore);
  });
});
