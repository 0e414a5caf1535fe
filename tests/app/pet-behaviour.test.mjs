// Nilo's behaviour in the desktop program: left alone with walking on, it
// walks the window along the bottom of the screen by itself; with walking off
// it stays put; picked up high and let go, it falls to the floor and reacts.
// Needs a display and xdotool (scripts/test-app.sh).

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { describe, test } from "node:test";

import { connect, evaluate, freePort, invoke, launch, makeHome, removeHome, sleep, stop, until, waitForBridge, waitForTarget } from "./launch.mjs";
import { windowTree, windowsOfProcess } from "./x11.mjs";

const PET = "nilo://app/pet.html";

// A page expression's first truthy answer; a failure names `what`.
const waitFor = (client, expression, limitMs, what = expression) =>
  until(client, expression, limitMs, 100).catch((failure) => {
    throw new Error(`${what}: ${failure.message}`);
  });

const call = invoke;

// The pet window's place on the screen (1:1 pixels on Xvfb).
const place = async (client) => JSON.parse(await evaluate(client, `JSON.stringify({ x: window.screenX, y: window.screenY, h: window.outerHeight })`));

// The X window of the program's pet, found by its title and process.
function petWindowId(pid) {
  const [pet] = windowsOfProcess(pid, "Nilo");
  if (!pet) throw new Error(`no pet window of process ${pid}:\n${windowTree()}`);
  return `0x${pet.id.toString(16)}`;
}

const xdotool = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" });

// Starts the program on a home of its own with the first run done and the
// given settings, and answers the pet page once it stands idle on the screen.
async function start(patch) {
  const home = makeHome();
  const port = await freePort();
  const app = launch(home, port);
  const client = await connect(port, await waitForTarget(port, PET, app));
  await waitForBridge(client);
  await call(client, "prefs_set", { patch: { onboarded: true, ...patch } });
  // A second launch shows the pet.
  await launch(home, await freePort()).exited;
  await waitFor(client, `document.visibilityState === "visible"`, 20000);
  // Start afresh with the settings in place (no first-run questions).
  await client.Page.enable();
  await evaluate(client, "window.__beforeReload = true");
  await client.Page.reload();
  await waitFor(client, "!window.__beforeReload", 20000, "the page reloaded");
  await waitForBridge(client);
  await waitFor(client, `!!document.querySelector(".pet-stage")`, 20000);
  return { home, app, client };
}

// The start-up greeting and other bubbles are closed, so nothing holds the robot.
async function closeBubbles(client) {
  for (let i = 0; i < 20; i++) {
    const open = await evaluate(client, `(() => { const b = document.querySelector(".speech-bubble .bubble-close"); if (b) b.click(); return !!document.querySelector(".speech-bubble"); })()`);
    if (!open) return;
    await sleep(300);
  }
}

async function finish(run) {
  await run?.client?.close().catch(() => undefined);
  if (run?.app) await stop(run.app);
  if (run?.home) removeHome(run.home);
}

describe("Nilo on its own", { skip: process.env.DISPLAY ? false : "no display (run it through scripts/test-app.sh)" }, () => {
  test("with walking on, the window walks along the floor by itself", { timeout: 240_000 }, async () => {
    const run = await start({ roam: true });
    try {
      await closeBubbles(run.client);
      const first = await place(run.client);
      const deadline = Date.now() + 180_000;
      let now = first;
      const seen = new Set();
      while (Date.now() < deadline && now.x === first.x) {
        seen.add(await evaluate(run.client, `document.querySelector(".pet-stage").dataset.story`));
        await closeBubbles(run.client);
        await sleep(250);
        now = await place(run.client);
      }
      assert.notEqual(now.x, first.x, `the window never moved; stories seen: ${[...seen]}`);
      // Walking keeps the robot's feet on the floor.
      const floor = first.y + first.h;
      const settled = await waitFor(run.client, `(() => { const s = document.querySelector(".pet-stage").dataset.story; return s === "idle" || s === "message"; })()`, 120_000);
      assert.ok(settled);
      const after = await place(run.client);
      assert.ok(Math.abs(after.y + after.h - floor) <= 2, `floor ${floor}, now ${after.y + after.h}`);
    } finally {
      await finish(run);
    }
  });

  test("with walking off, the window stays where it is while stories play", { timeout: 240_000 }, async () => {
    const run = await start({ roam: false });
    try {
      await closeBubbles(run.client);
      const first = await place(run.client);
      const stories = new Set();
      const deadline = Date.now() + 150_000;
      while (Date.now() < deadline && stories.size < 3) {
        const story = await evaluate(run.client, `document.querySelector(".pet-stage").dataset.story`);
        if (story !== "idle" && story !== "message") stories.add(story);
        await closeBubbles(run.client);
        assert.deepEqual(await place(run.client), first, `moved during ${story}`);
        await sleep(250);
      }
      assert.ok(stories.size >= 3, `only ${[...stories]} played`);
    } finally {
      await finish(run);
    }
  });

  test("picked up high and let go, it falls to the floor and reacts to the fall", { timeout: 120_000 }, async () => {
    // Walking off, so the robot stays where the test puts it.
    const run = await start({ roam: false });
    try {
      await closeBubbles(run.client);
      const floor = await place(run.client);
      const id = petWindowId(run.app.pid);
      // Where the user's drag left it: 300 px above the floor.
      xdotool("windowmove", id, floor.x, floor.y - 300);
      await waitFor(run.client, `window.screenY === ${floor.y - 300}`, 10000, "the window was lifted");
      await evaluate(
        run.client,
        `(() => { window.__seen = []; const s = document.querySelector(".pet-stage");
          new MutationObserver(() => window.__seen.push(s.dataset.story + ":" + s.dataset.action)).observe(s, { attributes: true }); return true; })()`,
      );
      await evaluate(run.client, `(() => { window.__events = []; for (const n of ["pointerdown", "pointermove", "pointerup"]) document.addEventListener(n, (e) => window.__events.push(n + " " + e.clientX + "," + e.clientY + " s" + e.screenX + "," + e.screenY + " " + e.buttons + " " + (e.target.className?.baseVal ?? e.target.className) + " " + e.button), true); return true; })()`);
      const robot = JSON.parse(
        await evaluate(run.client, `(() => { const r = document.querySelector(".pet-robot").getBoundingClientRect(); return JSON.stringify({ x: r.left + r.width / 2, y: r.top + r.height / 2 }); })()`),
      );
      const x = Math.round(floor.x + robot.x);
      const y = Math.round(floor.y - 300 + robot.y);
      await closeBubbles(run.client);
      xdotool("mousemove", x, y);
      await sleep(200);
      xdotool("mousedown", "1");
      await sleep(100);
      xdotool("mousemove", x + 3, y - 10);
      await sleep(100);
      xdotool("mousemove", x + 6, y - 20);
      await waitFor(run.client, `document.querySelector(".pet-stage").dataset.action === "dangle"`, 10000, "the robot dangles").catch(async (e) => {
        const seen = await evaluate(run.client, `JSON.stringify([window.__events, window.screenX, window.screenY, document.querySelector(".pet-stage").dataset.story])`);
        throw new Error(`${e.message}; pointer at ${x},${y}: ${seen}; ${xdotool("getmouselocation")}`);
      });
      await sleep(300);
      xdotool("mouseup", "1");
      await waitFor(run.client, `window.screenY === ${floor.y}`, 10000, "the window fell to the floor");
      const story = await waitFor(
        run.client,
        `(() => { const s = document.querySelector(".pet-stage").dataset.story; return s === "crash" || s === "crashAgain" ? s : ""; })()`,
        10000,
        "the robot reacts to a 300 px fall",
      );
      assert.equal(story, "crash");
      // The click that ended the drag did not open the menu.
      assert.equal(await evaluate(run.client, `!!document.querySelector('[role="dialog"]')`), false);
    } finally {
      await finish(run);
    }
  });
});
