// Browser tests of the work pages (Today, End of day, All tasks, Projects,
// Report, Working hours) against the browser preview backend.
// Run after `vite build`: node --test e2e/work.e2e.mjs
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { browserSuite, shots } from "./workspaceServer.mjs";

const suite = browserSuite();

/**
 * A workspace page whose backend lives in a host window, so the test can read
 * every command sent and make a chosen one fail. `time` (a local date-time)
 * installs a fake clock before the page starts.
 */
async function openWork(hash, { time, viewport = { width: 1280, height: 860 } } = {}) {
  const context = await suite.browser.newContext({ viewport });
  const host = await context.newPage();
  // The clock belongs to the context: the host and the workspace share it.
  if (time) await context.clock.install({ time: new Date(time) });
  await host.goto(`${suite.server.origin}/settings.html#general`);
  await host.waitForFunction(() => typeof window.__quillmateMock === "function");
  await host.evaluate(() => {
    const real = window.__quillmateMock;
    window.__calls = [];
    window.__failures = [];
    window.__quillmateMock = (command, args) => {
      window.__calls.push({ command, args: JSON.parse(JSON.stringify(args ?? {})) });
      const failure = window.__failures.find((f) => f.command === command && (!f.id || f.id === args?.id));
      if (failure) {
        window.__failures = window.__failures.filter((f) => f !== failure);
        return Promise.reject(failure.message);
      }
      return real(command, args);
    };
  });
  const [page] = await Promise.all([
    context.waitForEvent("page"),
    host.evaluate((h) => window.open(`/settings.html#${h}`, "workspace", "width=1200,height=800"), hash),
  ]);
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.setViewportSize(viewport);
  await page.locator(".workspace").waitFor();
  const mock = (command, args) => host.evaluate(([c, a]) => window.__quillmateMock(c, a), [command, args]);
  const calls = (command) => host.evaluate((c) => window.__calls.filter((x) => x.command === c).map((x) => x.args), command);
  const failNext = (command, message, id) => host.evaluate((f) => window.__failures.push(f), { command, message, id });
  return { page, host, context, mock, calls, failNext, errors };
}

const task = (mock, text, extra = {}) =>
  mock("work_task_create", { input: { text, projectId: null, priority: false, today: false, ...extra } });

describe("All tasks", () => {
  it("completes a task with Undo, which reopens it with the version the completion answered", async () => {
    const { page, context, mock, calls, errors } = await openWork("tasks");
    const t = await task(mock, "Send the invoice");
    await page.getByRole("button", { name: "Mark done: Send the invoice" }).click();
    const notice = page.locator(".notice-line");
    await notice.getByText("Task done. Nice one.").waitFor();
    await notice.getByRole("button", { name: "Undo" }).click();
    await notice.getByText("Task reopened.").waitFor();
    assert.equal(await notice.getByRole("button", { name: "Undo" }).count(), 0);
    await page.getByRole("button", { name: "Mark done: Send the invoice" }).waitFor();
    assert.deepEqual(
      (await calls("work_task_action")).map((c) => [c.action, c.version]),
      [
        ["complete", t.version],
        ["reopen", t.version + 1],
      ],
    );
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("allows three stars: the other stars are disabled until one is taken off", async () => {
    const { page, context, mock } = await openWork("tasks");
    for (const text of ["one", "two", "three"]) await task(mock, text, { priority: true });
    await task(mock, "four");
    const full = "3 tasks are already important. Unstar one first";
    const fourth = page.locator(".task-row", { hasText: "four" }).getByRole("button", { name: full });
    await fourth.waitFor();
    assert.equal(await fourth.isDisabled(), true);
    assert.equal(await fourth.getAttribute("title"), full);
    await page.locator(".task-row", { hasText: "two" }).getByRole("button", { name: "Not important" }).click();
    await page.locator(".notice-line", { hasText: "No longer marked important." }).waitFor();
    const star = page.locator(".task-row", { hasText: "four" }).getByRole("button", { name: "Mark as important" });
    await star.waitFor();
    assert.equal(await star.isDisabled(), false);
    await context.close();
  });

  it("deletes the picked finished tasks one by one and stops at a failure", async () => {
    const { page, context, mock, calls, failNext } = await openWork("tasks");
    const made = [];
    for (const text of ["a1", "a2", "a3", "a4"]) {
      const t = await task(mock, text);
      made.push(await mock("work_task_action", { id: t.id, version: t.version, action: "complete" }));
    }
    await page.getByRole("button", { name: "Done", exact: true }).click();
    await page.getByRole("checkbox", { name: "Select: a1" }).waitFor();
    await page.getByText("Select all", { exact: true }).click();
    await page.getByRole("button", { name: "Delete 4" }).click();
    const dialog = page.getByRole("dialog");
    assert.match(await dialog.innerText(), /Delete 4 tasks\?/);
    // The list is newest change first: a4, a3, a2, a1. The third delete fails.
    await failNext("work_task_action", "database is busy after an earlier crash", made[1].id);
    await dialog.getByRole("button", { name: "Delete 4" }).click();
    await page.locator(".notice-line", { hasText: "2 tasks deleted." }).waitFor();
    await page.locator(".error-row", { hasText: "database is busy after an earlier crash" }).waitFor();
    await page.getByRole("checkbox", { name: "Select: a1" }).waitFor();
    assert.equal(await page.locator(".task-row").count(), 2);
    assert.equal((await calls("work_task_action")).filter((c) => c.action === "delete").length, 3);
    await context.close();
  });
});

describe("Today", () => {
  it("adds a task by Enter and keeps the project choice", async () => {
    const { page, context, calls, errors } = await openWork("today");
    const field = page.getByRole("textbox", { name: "Add a task for today" });
    await field.fill("Call the bank");
    await field.press("Enter");
    await page.locator(".task-row", { hasText: "Call the bank" }).waitFor();
    await page.locator(".notice-line", { hasText: "Added to today." }).waitFor();
    assert.equal(await field.inputValue(), "");
    assert.deepEqual(await calls("work_task_create"), [{ input: { text: "Call the bank", projectId: null, priority: false, today: true } }]);
    await field.fill("   ");
    assert.equal(await page.getByRole("button", { name: "Add", exact: true }).isDisabled(), true);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("shows 5 leftovers, then Show all 6, and adds all of them to today", async () => {
    const { page, context, mock } = await openWork("tasks", { time: "2024-03-05T10:00:00" });
    for (let i = 1; i <= 6; i++) await task(mock, `left ${i}`, { today: true });
    await page.clock.fastForward("24:00:00");
    await page.evaluate(() => (location.hash = "today"));
    const card = page.locator(".leftovers");
    await card.waitFor();
    assert.equal(await card.locator(".leftover-row").count(), 5);
    await card.getByRole("button", { name: "Show all 6" }).click();
    assert.equal(await card.locator(".leftover-row").count(), 6);
    await card.getByRole("button", { name: "Add all 6 to today" }).click();
    await page.locator(".notice-line", { hasText: "6 tasks added to today." }).waitFor();
    await card.waitFor({ state: "detached" });
    assert.equal(await page.locator(".today-card .task-row").count(), 6);
    await context.close();
  });

  it("turns to the new day at 04:00 while left open", async () => {
    const { page, context } = await openWork("today", { time: "2024-03-06T03:58:30" });
    await page.locator(".hero-pill", { hasText: /March 5/ }).waitFor();
    await page.clock.runFor(92_000);
    await page.locator(".hero-pill", { hasText: /March 6/ }).waitFor();
    await context.close();
  });
});

describe("End of day", () => {
  it("ends the day in the evening with the note, and keeps it ended when the note changes", async () => {
    const { page, context, calls } = await openWork("review", { time: "2024-03-06T20:00:00" });
    const submit = page.getByRole("button", { name: "End my day" });
    await submit.waitFor();
    await page.getByRole("button", { name: "Great day" }).click();
    assert.equal(await page.getByRole("textbox", { name: "Anything to remember about today?" }).inputValue(), "Great day. ");
    await page.getByRole("textbox", { name: "Start tomorrow with…" }).fill("Finish the pricing table");
    await submit.click();
    await page.locator(".notice-line", { hasText: "Day ended. Your note will be waiting tomorrow." }).waitFor();
    await page.getByText("Saved · change it anytime").waitFor();
    await page.getByRole("textbox", { name: "Start tomorrow with…" }).fill("Finish the pricing table first");
    await page.getByRole("button", { name: "Save changes" }).click();
    await page.getByText("Saved · change it anytime").waitFor();
    const saves = (await calls("daily_save")).map((c) => [c.input.reflection, c.input.nextStep, c.input.reviewed, c.input.version]);
    assert.deepEqual(saves, [
      ["Great day. ", "Finish the pricing table", true, 0],
      ["Great day.", "Finish the pricing table first", true, 1],
    ]);
    await context.close();
  });

  it("keeps unsaved writing over 04:00 and offers it for the new day", async () => {
    const { page, context, calls } = await openWork("review", { time: "2024-03-06T03:58:00" });
    const reflection = page.getByRole("textbox", { name: "Anything to remember about today?" });
    await reflection.waitFor();
    await reflection.fill("Late night, but the release is out");
    await page.clock.runFor(125_000);
    await page.getByText("A new day has started. Your unsaved writing is still here.").waitFor();
    const submit = page.locator(".review-footer button[type=submit]");
    assert.equal(await submit.isDisabled(), true);
    await page.getByRole("button", { name: "Use it for today" }).click();
    assert.equal(await submit.isDisabled(), false);
    await submit.click();
    await page.locator(".notice-line", { hasText: "Note saved." }).waitFor();
    assert.deepEqual((await calls("daily_save")).map((c) => [c.input.day, c.input.reflection]), [
      ["2024-03-06", "Late night, but the release is out"],
    ]);
    await context.close();
  });
});

describe("Projects", () => {
  it("creates, renames, notes and deletes a project", async () => {
    const { page, context, calls, errors } = await openWork("projects");
    await page.getByText("No projects yet").waitFor();
    await page.getByRole("button", { name: "New project" }).click();
    await page.getByRole("textbox", { name: "Project name" }).fill("Launch my website");
    await page.getByRole("button", { name: "Create" }).click();
    await page.getByRole("heading", { level: 1, name: "Launch my website" }).waitFor();
    await page.locator(".notice-line", { hasText: "Project created. Add its first task." }).waitFor();

    await page.getByRole("button", { name: "Rename" }).click();
    const name = page.getByRole("textbox", { name: "Project name" });
    await name.fill("Launch the website");
    await name.press("Enter");
    await page.getByRole("heading", { level: 1, name: "Launch the website" }).waitFor();

    const note = page.getByRole("textbox", { name: "Notes for Launch the website" });
    await note.fill("Stopped at the pricing page");
    await page.getByText("Saved on this laptop").waitFor();
    const updates = await calls("work_project_update");
    assert.deepEqual(updates.at(-1).input, { name: "Launch the website", checkpoint: "Stopped at the pricing page", nextStep: "" });
    assert.deepEqual(updates.map((u) => u.version), [1, 2]);

    await page.getByRole("button", { name: "Delete", exact: true }).click();
    const dialog = page.getByRole("dialog");
    assert.match(await dialog.innerText(), /It has no tasks\.\s+Its note is deleted with it\./);
    await dialog.getByRole("button", { name: "Delete project" }).click();
    await page.locator(".notice-line", { hasText: "Project deleted. Its tasks are kept in All tasks." }).waitFor();
    await page.getByText("No projects yet").waitFor();
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe("Working hours and report", () => {
  it("adding Sunday to Monday to Friday stores [0, 1, 2, 3, 4, 5]", async () => {
    const { page, context, mock, calls } = await openWork("hours");
    await mock("prefs_set", { patch: { workHours: true } });
    await page.getByRole("button", { name: "Sunday" }).click();
    await page.waitForFunction(() => document.querySelector('[aria-label="Sunday"]')?.getAttribute("aria-pressed") === "true");
    assert.deepEqual((await calls("prefs_set")).at(-1), { patch: { workDays: [0, 1, 2, 3, 4, 5] } });
    assert.match(await page.locator(".setting-row", { hasText: "Work days" }).innerText(), /Mon, Tue, Wed, Thu, Fri, Sun/);
    // Equal ends are never sent.
    const before = (await calls("prefs_set")).length;
    await page.getByLabel("Work ends at").fill("09:00");
    assert.equal((await calls("prefs_set")).length, before);
    await context.close();
  });

  it("keeps the last report when a load fails, dims the other days on hover, opens the chart large", async () => {
    const { page, context, failNext } = await openWork("report");
    await page.getByRole("img", { name: /^Breaks taken per day: / }).waitFor();
    await failNext("report", "database is busy after an earlier crash");
    await page.getByRole("radio", { name: "Last 30 days" }).click();
    await page.getByRole("alert").getByText("The report couldn’t be loaded. Try again in a moment.").waitFor();
    assert.equal(await page.locator(".chart-svg rect").count(), 7);
    await page.getByRole("radio", { name: "Last 7 days" }).click();
    await page.getByRole("radio", { name: "Last 30 days" }).click();
    await page.waitForFunction(() => document.querySelectorAll(".chart-svg .chart-bar").length > 10);
    assert.equal(await page.getByRole("alert").count(), 0);
    await page.locator(".chart-svg rect").nth(29).hover();
    await page.locator(".chart-tooltip").waitFor();
    const dimmed = await page.locator(".chart-bar.is-dimmed").count();
    assert.equal(dimmed, (await page.locator(".chart-bar").count()) - 1);
    await page.getByRole("button", { name: "Show the chart bigger" }).click();
    const dialog = page.getByRole("dialog", { name: "Breaks taken each day" });
    await dialog.waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "Close");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await context.close();
  });
});

describe("work page screenshots", () => {
  async function seed(mock) {
    const p = await mock("work_project_create", { name: "Launch my website" });
    const q = await mock("work_project_create", { name: "Client proposal" });
    await mock("work_project_update", {
      id: p.id,
      version: p.version,
      input: { name: p.name, checkpoint: "Stopped at the pricing page.", nextStep: "Write the FAQ" },
    });
    await task(mock, "Prepare the client proposal", { projectId: q.id, today: true, priority: true });
    const t = await task(mock, "Reply to Meera about the invoice", { today: true });
    await mock("work_task_action", { id: t.id, version: t.version, action: "complete" });
    await task(mock, "Book the dentist", { today: true });
    await task(mock, "Draft the home page copy", { projectId: p.id });
    await task(mock, "Pick a domain name", { projectId: p.id, priority: true });
  }

  it("light and dark, English and Hinglish", async () => {
    for (const language of ["en", "hinglish"]) {
      for (const theme of ["light", "dark"]) {
        const { page, context, mock } = await openWork("today", { time: "2024-03-06T18:30:00" });
        await mock("prefs_set", { patch: { appearance: theme, language } });
        await seed(mock);
        await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
        const shot = async (hash, ready) => {
          await page.evaluate((h) => (location.hash = h), hash);
          await page.locator(ready).first().waitFor();
          await page.evaluate(() => document.fonts.ready);
          await page.screenshot({ path: `${shots}work-${hash}-${theme}-${language}.png`, fullPage: true });
        };
        await shot("today", ".today-card .task-row");
        await shot("review", ".review-form");
        await shot("tasks", ".tasks-card .task-row");
        await shot("projects", ".project-tile");
        await page.locator(".project-tile").first().click();
        await page.locator(".project-notes").waitFor();
        await page.screenshot({ path: `${shots}work-project-${theme}-${language}.png`, fullPage: true });
        await shot("report", ".chart-svg");
        await page.locator(".chart-svg rect").nth(3).hover();
        await page.locator(".chart-tooltip").waitFor();
        await page.screenshot({ path: `${shots}work-report-hover-${theme}-${language}.png` });
        await mock("prefs_set", { patch: { workHours: true } });
        await shot("hours", ".day-toggles");
        await context.close();
      }
    }
  });
});
