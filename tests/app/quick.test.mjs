// A typed line on the real desktop: a click on Nilo opens the quick menu,
// "Add a reminder" opens the input, and Enter saves what the line says into
// the database. Needs a display (scripts/test-app.sh starts Xvfb).

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { test } from "node:test";

import { connect, evaluate, finishOnboarding, freePort, launch, makeHome, removeHome, sleep, stop, until, waitForBridge, waitForTarget } from "./launch.mjs";

const PET = "nilo://app/pet.html";

/** The centre of the element, once the window has grown to show all of it. */
const centreOf = (selector) => `(() => {
  const e = document.querySelector(${JSON.stringify(selector)});
  if (!e) return null;
  const r = e.getBoundingClientRect();
  if (r.width === 0 || r.top < 0 || r.bottom > innerHeight) return null;
  return JSON.stringify({ x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) });
})()`;

// Clicks the element once it has held its place for a moment: the page
// refits its window as bubbles come and go, which moves everything in it.
async function click(client, selector) {
  let at = await until(client, centreOf(selector));
  for (let same = 0; same < 3; ) {
    await sleep(60);
    const now = await until(client, centreOf(selector));
    same = now === at ? same + 1 : 0;
    at = now;
  }
  const { x, y } = JSON.parse(at);
  await client.Input.dispatchMouseEvent({ type: "mouseMoved", x, y });
  await client.Input.dispatchMouseEvent({ type: "mousePressed", x, y, button: "left", clickCount: 1 });
  await client.Input.dispatchMouseEvent({ type: "mouseReleased", x, y, button: "left", clickCount: 1 });
}

/** Types `text` into the quick input, presses Enter and waits for its "Done" line. */
async function enterLine(client, text) {
  for (const ch of text) {
    await client.Input.dispatchKeyEvent({ type: "keyDown", text: ch, key: ch, unmodifiedText: ch });
    await client.Input.dispatchKeyEvent({ type: "keyUp", key: ch });
  }
  await until(client, `document.querySelector(".qi-line")?.dataset.phase === "ready"`);
  // The "Done" line stays about a second: the page notes it as it shows, since
  // polls over DevTools on a loaded machine may fall before and after it.
  await evaluate(
    client,
    `(() => {
      window.__done = false;
      const watch = new MutationObserver(() => {
        if (!document.querySelector('.qi-line[data-phase="done"]')) return;
        window.__done = true;
        watch.disconnect();
      });
      watch.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["data-phase"] });
      return true;
    })()`,
  );
  const enter = { key: "Enter", code: "Enter", windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 };
  await client.Input.dispatchKeyEvent({ type: "rawKeyDown", ...enter });
  await client.Input.dispatchKeyEvent({ type: "char", text: "\r", ...enter });
  await client.Input.dispatchKeyEvent({ type: "keyUp", ...enter });
  await until(client, "window.__done");
}

const localMinute = (ms) => {
  const d = new Date(ms);
  const pad = (n) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}`;
};

test("a line typed under Nilo becomes a reminder in the database", { timeout: 180_000 }, async () => {
  assert.ok(process.env.DISPLAY, "these tests need a display: run them through scripts/test-app.sh");
  const home = makeHome();
  const port = await freePort();
  const app = launch(home, port);
  let client;
  const rows = () =>
    JSON.parse(
      execFileSync("sqlite3", [
        "-json",
        path.join(home.data, "com.tarnwell.app", "quillmate.sqlite3"),
        "SELECT text, due_local AS due, repeat_rule AS rule FROM reminders WHERE deleted_at IS NULL ORDER BY created_at",
      ]).toString() || "[]",
    );
  try {
    client = await connect(port, await waitForTarget(port, PET, app));
    await waitForBridge(client);
    // A click during the first-run questions opens no menu.
    await finishOnboarding(client);
    await until(client, `document.querySelector(".pet-robot") !== null`);

    await click(client, ".pet-robot");
    await until(client, `document.querySelector(".nilo-quick-menu") !== null`);
    await click(client, ".nilo-quick-menu .menu-list .menu-row");
    await until(client, `document.activeElement?.classList.contains("qi-field")`);
    const before = Date.now();
    await enterLine(client, "remind me to drink water in 10 minutes");
    const after = Date.now();
    await until(client, `[...document.querySelectorAll(".speech-bubble .bubble-text")].some((p) => p.textContent.startsWith("Drink water"))`);

    const [water] = rows();
    assert.equal(water.text, "Drink water");
    assert.ok([localMinute(before + 600_000), localMinute(after + 600_000)].includes(water.due), water.due);
    assert.equal(water.rule, null);

    // The confirmation's bubble goes first, so its leaving cannot move the menu.
    await until(client, `document.querySelector(".speech-bubble") === null`);
    await click(client, ".pet-robot");
    await until(client, `document.querySelector(".nilo-quick-menu") !== null`);
    await click(client, ".nilo-quick-menu .menu-list .menu-row");
    await until(client, `document.activeElement?.classList.contains("qi-field")`);
    await enterLine(client, "water every hour");
    for (let i = 0; i < 100 && rows().length < 2; i++) await sleep(100);
    const hourly = rows()[1];
    assert.equal(hourly.text, "Water");
    assert.deepEqual(JSON.parse(hourly.rule), { freq: "interval", minutes: 60 });
  } finally {
    await client?.close().catch(() => {});
    if (!app.exitStatus) await stop(app);
    removeHome(home);
  }
});
