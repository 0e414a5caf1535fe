// The work pages against the real native side: the desktop program on a
// virtual display, its web engine reached over DevTools, answers read back
// through the program's own commands.
// Needs a built program (scripts/build.sh) and DISPLAY (scripts/test-app.sh
// provides one): node --test web/e2e/work-desktop.e2e.mjs
// Runs only once the native side registers the work commands (`daily_snapshot`
// in the harness's command list); until then it is skipped with that reason.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { invokeNative, missing as noDesktop, openWorkspace, showPage, startDesktop, stopDesktop, typeInto, until as untilIn } from "./desktop.mjs";

const root = fileURLToPath(new URL("../../", import.meta.url));
const harness = process.env.NILORA_HARNESS ?? path.join(root, "build/nilora-harness");

/** The commands the native side registers, or null when no harness is built. */
function nativeCommands() {
  if (!fs.existsSync(harness)) return null;
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "nilora-work-desktop-"));
  try {
    const run = spawnSync(harness, ["--data-dir", dataDir], { input: '{"commands":true}\n', encoding: "utf8", timeout: 60_000 });
    const answer = JSON.parse(run.stdout.split("\n")[0] || "{}");
    return Array.isArray(answer.ok) ? answer.ok.map(String) : null;
  } catch {
    return null;
  } finally {
    fs.rmSync(dataDir, { recursive: true, force: true });
  }
}

function skipReason() {
  if (noDesktop) return noDesktop;
  const commands = nativeCommands();
  if (commands === null) return `no harness at ${harness} to ask for the native command list`;
  if (!commands.includes("daily_snapshot")) return "the native side does not register the work commands (daily_snapshot) yet";
  return null;
}
const missing = skipReason();
if (missing) console.log(`# work pages in the desktop program skipped: ${missing}`);

describe("work pages in the desktop program", { skip: missing ?? false }, () => {
  let desktop;
  let app;
  let client;

  const until = (expression, ms) => untilIn(client, expression, ms);
  const native = (command, args) => invokeNative(client, command, args);
  const go = (hash, ready) => showPage(client, hash, ready);
  const fill = (selector, text) => typeInto(client, selector, text);
  const pressEnter = async () => {
    for (const type of ["keyDown", "keyUp"]) {
      await client.Input.dispatchKeyEvent({ type, key: "Enter", code: "Enter", windowsVirtualKeyCode: 13, text: type === "keyDown" ? "\r" : undefined });
    }
  };
  const clickLabelled = (label) =>
    app.evaluate(client, `document.querySelector(${JSON.stringify(`[aria-label="${label}"]`)}).click(), true`);
  const clickText = (selector, text) =>
    app.evaluate(
      client,
      `[...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.trim() === ${JSON.stringify(text)}).click(), true`,
    );

  before(async () => {
    desktop = await startDesktop();
    app = desktop.app;
    client = await openWorkspace(desktop, "today");
    await until(`!!document.querySelector(".today-card")`);
  });

  after(() => stopDesktop(desktop, client));

  it("adds a task on Today by Enter and ticks it; the day's snapshot has it done", async () => {
    await fill("#today-new-task", "Call the bank");
    await pressEnter();
    await until(`[...document.querySelectorAll(".today-card .task-row")].some((r) => r.textContent.includes("Call the bank"))`);
    await clickLabelled("Mark done: Call the bank");
    await until(`!!document.querySelector('[aria-label="Mark not done: Call the bank"]')`);
    const day = await native("daily_snapshot", { todayOffset: 0, pendingOffset: 0 });
    const task = day.today.find((t) => t.text === "Call the bank");
    assert.ok(task, JSON.stringify(day.today));
    assert.equal(task.completed, true);
    assert.equal(day.done, 1);
  });

  it("stores a project note after the autosave", async () => {
    await go("projects", ".empty-projects");
    await clickText("button", "New project");
    await fill("#project-name-field", "Launch my website");
    await clickText("button", "Create");
    await until(`document.querySelector("h1.page-title")?.textContent === "Launch my website"`);
    await fill(".note-field", "Stopped at the pricing page");
    await until(`document.querySelector(".note-status")?.textContent.includes("Saved on this laptop")`);
    const snapshot = await native("work_snapshot", { projectId: null, completed: false, offset: 0 });
    assert.equal(snapshot.projects[0].checkpoint, "Stopped at the pricing page");
  });

  it("End of day saves a note", async () => {
    await go("review", ".review-form");
    await fill("#review-next", "Finish the pricing table");
    await app.evaluate(client, `document.querySelector(".review-footer button[type=submit]").click(), true`);
    await until(`document.querySelector(".notice-line")?.textContent.includes("Day ended") || document.querySelector(".notice-line")?.textContent.includes("Note saved")`);
    const day = await native("daily_snapshot", { todayOffset: 0, pendingOffset: 0 });
    assert.equal(day.plan.nextStep, "Finish the pricing table");
    assert.equal(day.plan.version, 1);
  });

  it("Report shows the native report", async () => {
    await go("report", ".report-tile");
    const report = await native("report", { days: 7 });
    const tiles = await app.evaluate(
      client,
      `[...document.querySelectorAll(".report-tile")].map((t) => [t.querySelector(".tile-label").textContent, t.querySelector(".tile-value").textContent])`,
    );
    assert.deepEqual(Object.fromEntries(tiles)["Reminders done"], String(report.reminders.done));
    assert.equal(await app.evaluate(client, `document.querySelectorAll(".chart-svg rect").length`), report.days.length);
  });
});
