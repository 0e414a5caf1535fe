// The pet window moved by the program itself on a real X server: glides in
// many small steps onto the floor, a window dragged away drops back on
// pet_settle, a stop freezes a movement, the place survives a restart, and
// none of it takes the keyboard focus. Needs a display (scripts/test-app.sh
// starts Xvfb, one screen of 1280 by 800 without panels). The page fits the
// window's height to its content, so the floor depends on that height.

import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { after, before, describe, test } from "node:test";

import { connect, evaluate, freePort, invoke, launch, makeHome, removeHome, sleep, stop, waitForBridge, waitForTarget, waitUntil } from "./launch.mjs";
import { inputFocus, windowInfo, windowsOfProcess } from "./x11.mjs";

const PET = "nilo://app/pet.html";
const BOTTOM = 800 - 2;

// Starts a command in the page without waiting for its answer; `answer(name)` awaits it later.
async function begin(client, name, command, args) {
  await evaluate(
    client,
    `(window.__running ??= {})[${JSON.stringify(name)}] = window.__NILORA_BRIDGE__.then((b) => b.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})); true`,
  );
}
const answer = (client, name) => evaluate(client, `window.__running[${JSON.stringify(name)}]`);

const until = (check, limitMs = 15000) => waitUntil(check, limitMs, 25);

// The X window of the pet of process `pid`.
function petWindow(pid) {
  const pet = windowsOfProcess(pid, "Nilo").find((w) => w.width === 280);
  return pet ? `0x${pet.id.toString(16)}` : null;
}

// Where the X server has the window: its outer top-left, and its size.
function geometry(id) {
  const info = windowInfo(id);
  if (!info) throw new Error(`window ${id} is gone`);
  const n = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
  return [n("Absolute upper-left X"), n("Absolute upper-left Y"), n("Width"), n("Height")];
}
const where = (id) => geometry(id).slice(0, 2);
// Left edge and bottom: where the robot's feet are, whatever height the page
// has fitted the window to meanwhile.
const feet = (id) => {
  const [x, y, , h] = geometry(id);
  return [x, y + h];
};

// Every place the X server gives the window from now on, from the window's
// ConfigureNotify events (xev): what the window went through, whatever a
// loaded machine lets a sampler catch. Resolves once xev listens.
async function watchPlaces(id) {
  const watcher = spawn("xev", ["-id", id, "-event", "structure", "-event", "property"], { stdio: ["ignore", "pipe", "ignore"] });
  let events = "";
  watcher.stdout.on("data", (d) => (events += d));
  // A property of our own, set until xev reports it: from then on no move is missed.
  try {
    await waitUntil(() => {
      execFileSync("xprop", ["-id", id, "-f", "_NILORA_TEST_WATCH", "8s", "-set", "_NILORA_TEST_WATCH", "on"]);
      return events.includes("_NILORA_TEST_WATCH");
    }, 15000, 100);
  } catch (e) {
    watcher.kill(); // a running xev would keep the test process alive
    throw e;
  }
  return {
    feet: () =>
      [...events.matchAll(/ConfigureNotify event.*\n.*\((-?\d+),(-?\d+)\), width \d+, height (\d+)/g)].map((m) => [Number(m[1]), Number(m[2]) + Number(m[3])]),
    stop: () => watcher.kill(),
  };
}

const glide = { lift: 0, ease: "soft", robotSize: 96, edgeMode: false };

describe("the pet window's movements", () => {
  let home, app, client, id, focusedBefore;

  async function start() {
    const port = await freePort();
    app = launch(home, port);
    client = await connect(port, await waitForTarget(port, PET, app));
    await waitForBridge(client);
    assert.equal(await invoke(client, "pet_show"), null);
    await until(async () => (await evaluate(client, "document.visibilityState")) === "visible");
    await until(() => (id = petWindow(app.pid)) !== null);
    // The first-run questions stay in their bubble (and keep Nilo from
    // wandering off); the window is fitted to it once it shows.
    await until(async () => (await evaluate(client, `document.querySelector(".speech-bubble") !== null`)) === true);
    // The page fits the window to its content once it has drawn it.
    let last = "";
    let sameSince = Date.now();
    await until(() => {
      const now = JSON.stringify(geometry(id));
      if (now !== last) [last, sameSince] = [now, Date.now()];
      return Date.now() - sameSince > 700;
    });
  }

  async function quit() {
    await client?.close().catch(() => {});
    const status = await stop(app);
    assert.equal(status.code, 0, app.output);
  }

  before(async () => {
    assert.ok(process.env.DISPLAY, "these tests need a display: run them through scripts/test-app.sh");
    home = makeHome();
    focusedBefore = await inputFocus();
    await start();
  });

  after(async () => {
    if (app && !app.exitStatus) await quit();
    if (home) removeHome(home);
  });

  test("a first start stands the pet on the floor, 16 px inside the right edge", async () => {
    assert.deepEqual(feet(id), [1280 - 280 - 16, BOTTOM]);
    // The page refits the window when a bubble comes or goes (the first-run
    // questions do): compare with a height that held across the call.
    for (let tries = 0; ; tries++) {
      const height = geometry(id)[3];
      const bounds = await invoke(client, "pet_bounds", { robotSize: 96, edgeMode: false });
      if (geometry(id)[3] !== height && tries < 20) continue;
      assert.deepEqual(bounds, { left: 984, right: 16, maxLift: BOTTOM - height, lift: 0 });
      break;
    }
  });

  test("a glide moves the X window in many small steps and lands on the floor", async () => {
    const token = await invoke(client, "pet_motion_stop", { settle: false });
    assert.equal(await invoke(client, "pet_motion", { ...glide, token, dx: 0, lift: 200, ms: 300 }), true);
    assert.deepEqual(feet(id), [984, BOTTOM - 200]);
    const places = await watchPlaces(id);
    try {
      await begin(client, "glide", "pet_motion", { ...glide, token, dx: -600, ms: 1500 });
      assert.equal(await answer(client, "glide"), true);
      assert.deepEqual(feet(id), [384, BOTTOM]);
      await until(() => places.feet().some(([x, y]) => x === 384 && y === BOTTOM));
    } finally {
      places.stop();
    }
    const seen = new Set(places.feet().map((p) => p.join(",")));
    assert.ok(seen.size >= 15, `only ${seen.size} places: ${[...seen].join(" ")}`);
    // The toolkit and the page learn where the glide left the window.
    const [x, y] = where(id);
    await until(async () => (await evaluate(client, "JSON.stringify([screenX, screenY])")) === JSON.stringify([x, y]));
  });

  test("a move by someone else right after a stopped glide stands, and the program follows it", async () => {
    const token = await invoke(client, "pet_motion_stop", { settle: false });
    await begin(client, "walk", "pet_motion", { ...glide, token, dx: 500, ease: "linear", ms: 3000 });
    await until(() => where(id)[0] > 450);
    await invoke(client, "pet_motion_stop", { settle: false });
    assert.equal(await answer(client, "walk"), false);
    // As a drag that starts at once would: the window manager moves the window.
    execFileSync("xdotool", ["windowmove", String(Number(id)), "260", "140"]);
    // The window manager moves the window when it gets to the request; from
    // then on nothing of the stopped glide may move it back.
    await until(() => where(id).join() === "260,140");
    await sleep(600);
    assert.deepEqual(where(id), [260, 140]);
    await until(async () => (await evaluate(client, "JSON.stringify([screenX, screenY])")) === "[260,140]");
    const drop = await invoke(client, "pet_settle");
    assert.ok(drop > 0, String(drop));
    assert.deepEqual(feet(id), [260, BOTTOM]);
  });

  test("a window dragged up and away drops back onto the floor on pet_settle", async () => {
    execFileSync("xdotool", ["windowmove", String(Number(id)), "300", "100"]);
    await until(async () => (await evaluate(client, "JSON.stringify([screenX, screenY])")) === "[300,100]");
    const drop = await invoke(client, "pet_settle");
    const [x, y] = where(id);
    assert.deepEqual([x, drop], [300, y - 100]);
    assert.deepEqual(feet(id), [300, BOTTOM]);
  });

  test("a stop in the middle of a movement freezes the window", async () => {
    const token = await invoke(client, "pet_motion_stop", { settle: false });
    await begin(client, "long", "pet_motion", { ...glide, token, dx: 600, ease: "linear", ms: 4000 });
    await until(() => where(id)[0] > 330);
    const next = await invoke(client, "pet_motion_stop", { settle: false });
    assert.equal(next, token + 1);
    assert.equal(await answer(client, "long"), false);
    const stopped = where(id);
    assert.ok(stopped[0] > 300 && stopped[0] < 900, String(stopped));
    await sleep(300);
    assert.deepEqual(where(id), stopped);
  });

  test("the place survives a restart, and the focus was never taken", async () => {
    const [x] = where(id);
    const focused = await inputFocus();
    assert.notEqual(focused, Number(id));
    assert.equal(focused, focusedBefore);
    await quit();
    await start();
    assert.deepEqual(feet(id), [x, BOTTOM]);
    assert.deepEqual((await invoke(client, "prefs_get")).petPosition, [x, BOTTOM]);
  });
});
