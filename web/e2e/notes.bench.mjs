// Speed of the notes pages on the preview, in headless Chromium (figures, not a test):
// script and layout per keystroke in a note of 700 lines, and the time from the
// list answer to the painted page of 60 rows.
// Run after `vite build`: node e2e/notes.bench.mjs
import { launchChromium, serveDist } from "./workspaceServer.mjs";

const server = await serveDist();
const browser = await launchChromium();
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
const ms = (v) => `${v.toFixed(2)} ms`;

try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 820 } });
  const host = await context.newPage();
  await host.goto(`${server.origin}/settings.html#general`);
  await host.waitForFunction(() => typeof window.__quillmateMock === "function");
  // The answer time of every list request, on the shared clock.
  await host.evaluate(() => {
    const real = window.__quillmateMock;
    window.__listAnswers = [];
    window.__quillmateMock = async (command, args) => {
      const answer = await real(command, args);
      if (command === "notes_list") window.__listAnswers.push(performance.timeOrigin + performance.now());
      return answer;
    };
  });
  const text = Array.from({ length: 700 }, (_, i) => (i % 3 === 0 ? `- [ ] item ${i}` : i % 3 === 1 ? `line ${i} with a few words` : `${i}. step`)).join("\n");
  await host.evaluate(async (t) => {
    for (let i = 0; i < 70; i += 1) await window.__quillmateMock("note_create", { input: { title: `Note ${i}`, text: `- [ ] a\nwords ${i}` }, color: null, sticky: false });
    await window.__quillmateMock("note_create", { input: { title: "Long note", text: t }, color: null, sticky: false });
  }, text);
  const [page] = await Promise.all([context.waitForEvent("page"), host.evaluate(() => window.open("/settings.html#notes", "workspace"))]);
  await page.setViewportSize({ width: 1280, height: 820 });
  await page.locator(".note-row").first().waitFor();

  // Typing: each keystroke through the editing command, then a forced layout.
  await page.locator(".note-row-main", { hasText: "Long note" }).click();
  await page.waitForFunction(() => document.querySelectorAll(".note-line-input").length === 700);
  const keys = await page.evaluate(async () => {
    const input = document.querySelectorAll(".note-line-input")[350];
    input.focus();
    input.setSelectionRange(input.value.length, input.value.length);
    const times = [];
    for (let i = 0; i < 120; i += 1) {
      const t0 = performance.now();
      document.execCommand("insertText", false, i % 10 === 9 ? " " : "x");
      const t1 = performance.now();
      void document.body.offsetHeight;
      times.push([performance.now() - t0, t1 - t0]);
      await new Promise((r) => setTimeout(r, 5));
    }
    return times;
  });
  const total = keys.map((k) => k[0]);
  const script = keys.map((k) => k[1]);
  console.log(
    `typing in a note of 700 lines (120 keys), script and layout: median ${ms(percentile(total, 0.5))}, p95 ${ms(percentile(total, 0.95))}, max ${ms(Math.max(...total))}; script alone: median ${ms(percentile(script, 0.5))}`,
  );

  // Painting 60 rows: from the list answer to the first frame after the rows changed.
  const paints = [];
  for (const sort of ["Title A–Z", "Date created", "Last edited", "Title A–Z", "Date created"]) {
    const before = await host.evaluate(() => window.__listAnswers.length);
    const painted = page.evaluate(
      () =>
        new Promise((resolve) => {
          const list = document.querySelector(".note-list");
          const observer = new MutationObserver(() => {
            observer.disconnect();
            requestAnimationFrame(() => setTimeout(() => resolve(performance.timeOrigin + performance.now()), 0));
          });
          observer.observe(list, { childList: true, subtree: true, characterData: true });
          setTimeout(() => resolve(null), 5000);
        }),
    );
    await page.getByRole("button", { name: "Sort and filter" }).click();
    await page.getByRole("menuitemradio", { name: sort }).click();
    const at = await painted;
    if (at === null) throw new Error(`the list did not change for ${sort}`);
    const rows = await page.locator(".note-row").count();
    const answered = await host.evaluate((n) => window.__listAnswers[n], before);
    paints.push(at - answered);
    if (rows !== 60) throw new Error(`expected 60 rows, got ${rows}`);
  }
  console.log(`60 rows painted after the list answer: median ${ms(percentile(paints, 0.5))}, max ${ms(Math.max(...paints))}`);
  await context.close();
} finally {
  await browser.close();
  await server.close();
}
