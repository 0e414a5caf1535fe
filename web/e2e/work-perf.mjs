// How fast the work pages follow a change, on the preview in headless Chromium.
// Run after `vite build`: node e2e/work-perf.mjs
// With 50 rows on All tasks and 50 + 50 on Today, the time from a "work" change
// (a task renamed elsewhere) until the new text is on screen; and the time from
// choosing 30 days on the Report until the 30 bars are drawn.
import { launchChromium, serveDist } from "./workspaceServer.mjs";

const ROUNDS = 15;
const server = await serveDist();
const browser = await launchChromium();
const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
await context.clock.install({ time: new Date("2024-03-05T10:00:00") });
const page = await context.newPage();
await page.goto(`${server.origin}/settings.html#general`);
await page.waitForFunction(() => typeof window.__quillmateMock === "function");

const mock = (command, args) => page.evaluate(([c, a]) => window.__quillmateMock(c, a), [command, args]);
const make = (text, today) => mock("work_task_create", { input: { text, projectId: null, priority: false, today } });

// 50 left over from yesterday, then 50 for today.
for (let i = 0; i < 50; i++) await make(`left ${i}`, true);
await context.clock.fastForward("24:00:00");
const todays = [];
for (let i = 0; i < 50; i++) todays.push(await make(`today ${i}`, true));

/** Renames a task through the backend and times until the page shows the new text. */
async function roundTrip(task, round) {
  return page.evaluate(
    async ([t, text]) => {
      const seen = new Promise((resolve) => {
        const check = () => [...document.querySelectorAll(".task-text")].some((e) => e.textContent === text);
        const observer = new MutationObserver(() => {
          if (check()) {
            observer.disconnect();
            resolve(performance.now());
          }
        });
        observer.observe(document.body, { subtree: true, childList: true, characterData: true });
      });
      const start = performance.now();
      const answer = await window.__quillmateMock("work_task_update", { id: t.id, version: t.version, input: { text, projectId: null, priority: false } });
      const end = await seen;
      return { ms: end - start, task: answer };
    },
    [task, `renamed ${round}`],
  );
}

function summary(list) {
  const sorted = [...list].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms`;
}

async function measure(hash, ready) {
  await page.evaluate((h) => (location.hash = h), hash);
  await page.waitForFunction((n) => document.querySelectorAll(n.selector).length >= n.count, ready);
  let task = todays[0];
  const times = [];
  // One round first to warm up, not counted.
  for (let round = -1; round < ROUNDS; round++) {
    const { ms, task: next } = await roundTrip(task, `${hash}-${round}`);
    task = next;
    if (round >= 0) times.push(ms);
  }
  todays[0] = task;
  return times;
}

const tasksTimes = await measure("tasks", { selector: ".tasks-card .task-row", count: 50 });
console.log(`All tasks, 50 rows: a "work" change on screen in ${summary(tasksTimes)}`);
const todayTimes = await measure("today", { selector: ".today-card .task-row", count: 50 });
console.log(`Today, 50 + 50 rows: a "work" change on screen in ${summary(todayTimes)}`);

await page.evaluate(() => (location.hash = "report"));
await page.locator(".chart-svg").waitFor();
const chartTimes = [];
for (let round = 0; round < ROUNDS; round++) {
  await page.getByRole("radio", { name: "Last 7 days" }).click();
  await page.waitForFunction(() => document.querySelectorAll(".chart-svg rect").length === 7);
  chartTimes.push(
    await page.evaluate(async () => {
      const drawn = new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (document.querySelectorAll(".chart-svg rect").length === 30) {
            observer.disconnect();
            resolve(performance.now());
          }
        });
        observer.observe(document.body, { subtree: true, childList: true });
      });
      const start = performance.now();
      document.querySelector('.period-picker [role="radio"]:last-child').click();
      return (await drawn) - start;
    }),
  );
}
console.log(`Report: 30-day chart drawn after choosing 30 days (report command included) in ${summary(chartTimes)}`);

await browser.close();
await server.close();
const worst = Math.max(...tasksTimes, ...todayTimes);
if (worst > 50) {
  console.error(`a change took ${worst.toFixed(1)} ms, over the 50 ms goal`);
  process.exitCode = 1;
}
