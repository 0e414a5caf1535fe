// The program on a desktop as users run it: a window manager (openbox) and a
// compositor (xcompmgr), which scripts/test-app.sh starts. The pet and the
// sticky notes are undecorated, see-through windows that stay above the
// others and off the taskbar and the pager through every hide and show and
// never take the focus, also not on a desktop the user switches to; the
// workspace keeps its frame; the robot stands on the floor (the work area,
// or the screen above the docks' room) from its first map and after refits;
// a full-screen window sends them all away and they come back as it ends.
// The pet and the sticky notes are on every virtual desktop; closing the
// workspace gives the focus back to the user's window; a screen that shrinks
// or grows and a panel that comes or goes put the robot on the new floor;
// the window switcher (Alt+Tab) passes over the pet and the sticky notes.
// scripts/test-app.sh runs this file under openbox and metacity, and its
// tests of placement, focus and full screen under i3 and icewm.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before, describe, test } from "node:test";

import {
  connect,
  evaluate,
  finishOnboarding,
  freePort,
  invokeResult,
  launch,
  launchOnPet,
  makeHome,
  removeHome,
  sleep,
  stop,
  waitForBridge,
  waitForTarget,
  waitUntil,
} from "./launch.mjs";
import { activeWindow, inputFocus, sendDeleteWindow, windowInfo, windowProps, windowTree, windowsOfProcess } from "./x11.mjs";
import { XClient } from "./x11_client.mjs";

const atoms = (...values) => {
  const b = Buffer.alloc(values.length * 4);
  values.forEach((v, i) => b.writeUInt32LE(v, i * 4));
  return b;
};
const STICKY = "nilo://app/sticky.html#";

async function call(client, command, args = {}) {
  const r = await invokeResult(client, command, args);
  if ("error" in r) throw new Error(`${command}: ${r.error}`);
  return r.ok;
}

const gone = (id) => {
  throw new Error(`window ${id} is gone`);
};
const xprop = (id, ...names) => windowProps(id, ...names) ?? gone(id);
const rootProp = (name) => execFileSync("xprop", ["-root", name], { encoding: "utf8" });
// The name the window manager gives its check window (xprop's line, quotes and all).
const windowManagerName = () => xprop(Number(rootProp("_NET_SUPPORTING_WM_CHECK").match(/0x[0-9a-f]+/)[0]), "_NET_WM_NAME");

// What the window manager and the program say of a client window.
function wmFacts(id) {
  const text = xprop(id, "_MOTIF_WM_HINTS", "_NET_WM_STATE", "_NET_FRAME_EXTENTS", "WM_STATE");
  const motif = text.match(/_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)/)?.[1].split(", ").map(Number);
  const extents = text.match(/_NET_FRAME_EXTENTS\(CARDINAL\) = (.*)/)?.[1].split(", ").map(Number);
  const states = text.match(/_NET_WM_STATE\(ATOM\) = (.*)/)?.[1].split(", ") ?? [];
  // Motif's flags bit 1 says the decorations field counts.
  const decorated = !motif || !(motif[0] & 2) || motif[2] !== 0;
  return { decorated, extents, states, text };
}

// The program's client windows titled `title`, with their place.
const windowsOf = (pid, title) => windowsOfProcess(pid, title);

// A window that is gone is not on the screen either.
const mapped = (id) => /Map State: IsViewable/.test(windowInfo(id) ?? "");
// Unmapped by the program itself, not only out of sight: i3 takes the frames
// of floating windows off the screen while a window is full screen, before
// the program has heard of it and hidden its windows.
const withdrawn = (id) => /Map State: IsUnMapped/.test(windowInfo(id) ?? "");

// The bottom of the work area; the robot stands 2 px above it. A window
// manager that publishes no work area (i3) leaves the screen to the docks:
// the screen above the lowest bar's reserved room.
function floorY() {
  const published = rootProp("_NET_WORKAREA").split("=")[1];
  if (published) {
    const [, y, , h] = published.split(",").map(Number);
    return y + h - 2;
  }
  const height = Number(execFileSync("xwininfo", ["-root"], { encoding: "utf8" }).match(/Height: (\d+)/)[1]);
  let bottom = 0;
  for (const id of new Set([...windowTree().matchAll(/^\s+(0x[0-9a-f]+) /gm)].map((m) => m[1]))) {
    const strut = (windowProps(id, "_NET_WM_STRUT_PARTIAL") ?? "").match(/= (.*)/)?.[1].split(", ").map(Number);
    if (strut && mapped(id)) bottom = Math.max(bottom, strut[3]);
  }
  return height - bottom - 2;
}

// The X screen's size, as RandR last set it.
function screenSize() {
  return execFileSync("xwininfo", ["-root"], { encoding: "utf8" })
    .match(/Width: (\d+)[\s\S]*Height: (\d+)/)
    .slice(1)
    .map(Number);
}

function geometry(id) {
  const info = windowInfo(id) ?? gone(id);
  const n = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
  return { x: n("Absolute upper-left X"), y: n("Absolute upper-left Y"), width: n("Width"), height: n("Height") };
}

// The client windows in the window manager's stacking order, bottom first.
const stacking = () =>
  (rootProp("_NET_CLIENT_LIST_STACKING").split("#")[1] ?? "")
    .split(",")
    .map((s) => Number(s.trim()))
    .filter(Boolean);

// On every virtual desktop, as the window manager keeps it.
const onEveryDesktop = (id) =>
  /_NET_WM_DESKTOP\(CARDINAL\) = 4294967295/.test(xprop(id, "_NET_WM_DESKTOP")) ||
  /_NET_WM_STATE_STICKY/.test(xprop(id, "_NET_WM_STATE"));
const currentDesktop = () => Number(rootProp("_NET_CURRENT_DESKTOP").split("=")[1]);
const toDesktop = (n) => execFileSync("xdotool", ["set_desktop", String(n)]);

// The local minute `ms` from now, as the reminder commands take it.
function localMinute(ms) {
  const d = new Date(Date.now() + ms);
  const pad = (n) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

// The screen's size through RandR, as a user's display settings change it.
function screenMode(width, height) {
  const name = `${width}x${height}`;
  const output = execFileSync("xrandr", { encoding: "utf8" }).match(/^(\S+) connected/m)[1];
  if (!execFileSync("xrandr", { encoding: "utf8" }).includes(`   ${name} `)) {
    try {
      execFileSync("xrandr", ["--newmode", name, "0", String(width), "0", "0", "0", String(height), "0", "0", "0"], { stdio: "ignore" });
    } catch {
      // known to the server from an earlier run
    }
    execFileSync("xrandr", ["--addmode", output, name]);
  }
  execFileSync("xrandr", ["--output", output, "--mode", name]);
}

const near = (a, b, tolerance = 6) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);
const FOCUS_CHANGE = 0x200000; // the FocusChange event mask
const KEY_PRESS = 0x1; // the KeyPress event mask

// What `read` answers once it answers the same twice in a row, 300 ms apart:
// where a window is once it keeps still.
async function settledAt(read) {
  let last = null;
  await waitUntil(() => {
    const now = JSON.stringify(read());
    const same = now === last;
    last = now;
    return same;
  }, 5000, 300);
  return JSON.parse(last);
}

// The first truthy answer of `check`, polled as waitUntil does.
async function waitFor(check, limitMs = 15000) {
  let value;
  await waitUntil(async () => Boolean((value = await check())), limitMs);
  return value;
}

describe("on a desktop with a window manager and a compositor", () => {
  let home, port, app, pet, petId, x, work;
  // When the user's window first lost the focus after it had it; when the
  // pet page was ready; where the pet window was when it was first seen.
  let focusLostAtStart, petReadyAt, firstMapped;
  const pages = [];

  async function assertPetAsItShouldBe(when) {
    const facts = wmFacts(petId);
    assert.equal(facts.decorated, false, `${when}: decorated\n${facts.text}`);
    // No frame: none reported (metacity), or one of no size (openbox).
    assert.deepEqual(facts.extents ?? [0, 0, 0, 0], [0, 0, 0, 0], `${when}: ${facts.text}`);
    for (const s of ["_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"])
      assert.ok(facts.states.includes(s), `${when}: ${s} missing\n${facts.text}`);
    assert.ok(onEveryDesktop(petId), `${when}: on one desktop only\n${xprop(petId, "_NET_WM_DESKTOP", "_NET_WM_STATE")}`);
  }

  const petShown = () => mapped(petId);

  // None of the windows asks for the user's attention: a window manager's
  // mark from a show without the focus is taken away soon after.
  const askingNothing = (ids, when) =>
    waitUntil(() => {
      const marked = ids.filter((id) => wmFacts(id).states.includes("_NET_WM_STATE_DEMANDS_ATTENTION"));
      return marked.length === 0 || `${when}: ${marked.map((id) => wmFacts(id).text).join("\n")}`;
    }, 3000);

  // Where the pet and a sticky note stand once they keep still, and a check
  // that both are back there (within a pixel).
  async function placesOf(noteId) {
    const place = (id) => {
      const g = geometry(id);
      return [g.x, g.y];
    };
    const settled = (id) => settledAt(() => place(id));
    const petAt = await settled(petId);
    const noteAt = await settled(noteId);
    const where = (when) => () => {
      const [p, n] = [place(petId), place(noteId)];
      return (near(p, petAt, 1) && near(n, noteAt, 1)) || `${when}: the pet at ${p} (was ${petAt}), the note at ${n} (was ${noteAt})`;
    };
    // Where they were, and they stay there.
    const stayed = async () => {
      assert.deepEqual(await settled(petId), petAt);
      assert.deepEqual(await settled(noteId), noteAt);
    };
    return { where, stayed };
  }

  // The user's film, mapped and holding the focus, to be put in and out of
  // full screen by `fullScreen(on)`.
  async function focusedFilm() {
    const film = await x.createWindow({ width: 640, height: 480, title: "a film" });
    await x.mapWindow(film);
    const state = await x.internAtom("_NET_WM_STATE_FULLSCREEN");
    await waitUntil(() => mapped(film));
    // Asked again until it holds: a window manager may still be busy with the windows of the test before.
    await waitUntil(async () => {
      if ((await inputFocus()) === film) return true;
      execFileSync("xdotool", ["windowactivate", String(film)]);
      return false;
    }, 15_000, 300);
    return {
      fullScreen: (on) => x.messageWindowManager(film, "_NET_WM_STATE", [on ? 1 : 0, state, 0, 1]),
      close: () => x.destroyWindow(film),
    };
  }

  // A terminal of the test's own, shown and holding the keyboard: the X
  // server tells it of every key it gets. `typedReachTerminal(when)` types
  // into whatever has the keyboard now and checks that the terminal got it.
  async function userTerminal() {
    const terminal = await x.createWindow({ x: 60, y: 60, width: 500, height: 300, title: "a terminal", eventMask: KEY_PRESS | FOCUS_CHANGE });
    let keys = 0;
    const count = (e) => {
      if ((e[0] & 0x7f) === 2 && e.readUInt32LE(12) === terminal) keys++;
    };
    x.listeners.push(count);
    const typedReachTerminal = async (when) => {
      await waitUntil(async () => (await inputFocus()) === terminal || `${when}: the focus is on ${await inputFocus()} (pet ${petId})`, 5000);
      const before = keys;
      execFileSync("xdotool", ["type", "ls"]);
      await waitUntil(() => keys >= before + 2 || `${when}: the terminal got ${keys - before} of 2 keys`, 5000);
    };
    const close = async () => {
      x.listeners.splice(x.listeners.indexOf(count), 1);
      await x.destroyWindow(terminal);
    };
    try {
      await x.mapWindow(terminal);
      await waitUntil(() => mapped(terminal));
      execFileSync("xdotool", ["windowactivate", String(terminal)]);
      await typedReachTerminal("at first");
    } catch (failure) {
      await close();
      throw failure;
    }
    return { typedReachTerminal, close };
  }

  before(async () => {
    assert.ok(process.env.DISPLAY, "these tests need a display: run them through scripts/test-app.sh");
    assert.match(rootProp("_NET_SUPPORTING_WM_CHECK"), /window id/, "no window manager runs");
    x = await XClient.open();
    // The user works in a window of their own when the program starts; the
    // X server reports every time it loses the keyboard focus.
    work = await x.createWindow({ x: 40, y: 40, width: 500, height: 300, title: "the user's terminal", eventMask: FOCUS_CHANGE });
    x.listeners.push((e) => {
      // FocusOut of the window itself, not one of a keyboard grab.
      if ((e[0] & 0x7f) === 10 && e.readUInt32LE(4) === work && e[8] === 0 && e[1] !== 2) focusLostAtStart ??= Date.now();
    });
    await x.mapWindow(work);
    await waitUntil(async () => (await inputFocus()) === work);
    home = makeHome();
    ({ port, app, pet } = await launchOnPet(home));
    await finishOnboarding(pet);
    petReadyAt = Date.now();
    await waitUntil(() => windowsOf(app.pid, "Nilo").length === 1);
    petId = windowsOf(app.pid, "Nilo")[0].id;
    firstMapped = await waitFor(() => petShown() && geometry(petId));
  });

  after(async () => {
    if (work) await x.destroyWindow(work).catch(() => {});
    x?.close();
    for (const c of pages) await c.close().catch(() => {});
    await pet?.close().catch(() => {});
    if (app) await stop(app);
    if (home) removeHome(home);
  });

  test("start-up shows the pet without taking the focus from the user's window", async () => {
    // Some window managers hand out the focus a while after a map.
    await sleep(Math.max(0, petReadyAt + 5000 - Date.now()));
    assert.equal(focusLostAtStart, undefined, `the user's window lost the focus ${focusLostAtStart - petReadyAt} ms after the pet page was ready`);
    assert.equal(await inputFocus(), work);
    assert.equal(await activeWindow(), work);
    // On the window itself, where window managers that skip Qt's user-time window read it.
    assert.match(xprop(petId, "_NET_WM_USER_TIME"), /_NET_WM_USER_TIME\(CARDINAL\) = 0\n/);
    await askingNothing([petId], "at start");
  });

  test("the robot stands on the floor from its first map, and a drag away drops it back onto the floor", async () => {
    const floor = floorY();
    const bottom = (g) => g.y + g.height;
    assert.ok(Math.abs(bottom(firstMapped) - floor) <= 2, `first seen with its bottom at ${bottom(firstMapped)}, floor ${floor}`);
    await waitUntil(() => Math.abs(bottom(geometry(petId)) - floor) <= 2 || `bottom ${bottom(geometry(petId))}, floor ${floor}`, 3000);
    // The user drags the robot up into the screen; where it is let go it drops.
    await call(pet, "pet_motion_stop", { settle: false });
    execFileSync("xdotool", ["windowmove", String(petId), "300", "100"]);
    await waitUntil(async () => (await evaluate(pet, "JSON.stringify([screenX, screenY])")) === "[300,100]");
    await call(pet, "pet_settle");
    await waitUntil(() => Math.abs(bottom(geometry(petId)) - floor) <= 2 || `after the drag: bottom ${bottom(geometry(petId))}, floor ${floor}`, 3000);
    assert.equal(geometry(petId).x, 300);
  });

  test("a press on the robot gives the pet the focus for its menu, and a press on the user's window takes it back", async () => {
    const g = geometry(petId);
    // The robot stands at the bottom middle of its window.
    execFileSync("xdotool", ["mousemove", String(g.x + g.width / 2), String(g.y + g.height - 50), "click", "1"]);
    await waitUntil(async () => (await inputFocus()) === petId || `focus on ${await inputFocus()}, pet ${petId}`);
    const menu = "Boolean(document.querySelector('.nilo-quick-menu'))";
    await waitUntil(async () => (await evaluate(pet, menu)) === true);
    // The keyboard reaches the menu: Escape closes it.
    execFileSync("xdotool", ["key", "Escape"]);
    await waitUntil(async () => (await evaluate(pet, menu)) === false);
    const w = geometry(work);
    execFileSync("xdotool", ["mousemove", String(w.x + 20), String(w.y + 20), "click", "1"]);
    await waitUntil(async () => (await inputFocus()) === work || `focus on ${await inputFocus()}`);
  });

  test("after each drag of the robot the keys typed next reach the user's terminal, and the robot settles on the floor", { timeout: 120_000 }, async () => {
    const xdotool = (...args) => execFileSync("xdotool", args.map(String));
    const bottom = () => {
      const g = geometry(petId);
      return g.y + g.height;
    };
    // Drags go towards the wider side of the screen, so the pointer's path
    // never leaves it whichever place the robot has reached.
    const screenWidth = Number(execFileSync("xdotool", ["getdisplaygeometry"]).toString().split(" ")[0]);
    const away = (x) => (x < screenWidth / 2 ? 1 : -1);
    const { typedReachTerminal, close } = await userTerminal();
    try {
      const floor = floorY();
      await waitUntil(() => Math.abs(bottom() - floor) <= 2 || `before the drags: bottom ${bottom()}, floor ${floor}`);
      // Left and up, right and up, as a user moves Nilo aside: the press on
      // the robot, a few moves with the button held and the release, each a
      // real pointer event.
      for (const [round, distance] of [[1, 200], [2, 150], [3, 120]]) {
        const g = geometry(petId);
        const [px, py] = [Math.round(g.x + g.width / 2), g.y + g.height - 50];
        const dx = away(px) * distance;
        xdotool("mousemove", px, py);
        xdotool("mousedown", 1);
        let released = false;
        try {
          for (const step of [1, 2]) xdotool("mousemove", px + step * 4, py - step * 6);
          await waitUntil(async () => (await evaluate(pet, `document.querySelector(".pet-stage")?.dataset.action`)) === "dangle" || `drag ${round}: the robot does not dangle`, 5000);
          // Carried up and aside, a step at a time, until the window follows.
          for (let step = 1; step <= 10; step++) {
            xdotool("mousemove", px + Math.round((dx * step) / 10), py - 30 * step);
            await sleep(30);
          }
          await waitUntil(() => bottom() < floor - 150 || `drag ${round}: the window was not carried (bottom ${bottom()}, floor ${floor})`, 5000);
          xdotool("mouseup", 1);
          released = true;
        } finally {
          if (!released) xdotool("mouseup", 1);
        }
        // The settle takes about half a second; the bound leaves a loaded
        // machine room, while a robot left in mid-air stays there for good.
        await waitUntil(() => Math.abs(bottom() - floor) <= 2 || `drag ${round}: bottom ${bottom()}, floor ${floor}`, 3000, 20);
        await typedReachTerminal(`after drag ${round}`);
      }

      // A page busy at the press (a loaded machine) asks for the drag only
      // after the release: a window manager handed the move then would carry
      // the robot with the pointer until the next click.
      await evaluate(pet, `(() => { window.__actions = []; const s = document.querySelector(".pet-stage");
        new MutationObserver(() => window.__actions.push(s.dataset.action)).observe(s, { attributes: true, attributeFilter: ["data-action"] }); return true; })()`);
      const g = geometry(petId);
      const [px, py] = [Math.round(g.x + g.width / 2), g.y + g.height - 50];
      const side = away(px);
      xdotool("mousemove", px, py);
      xdotool("mousedown", 1);
      try {
        await evaluate(pet, "setTimeout(() => { const until = Date.now() + 1000; while (Date.now() < until); }, 0), true");
        for (let step = 1; step <= 5; step++) xdotool("mousemove", px + side * 10 * step, py - 20 * step);
      } finally {
        xdotool("mouseup", 1);
      }
      await waitUntil(async () => {
        const actions = JSON.parse(await evaluate(pet, "JSON.stringify(window.__actions)"));
        return (actions.includes("dangle") && actions.at(-1) !== "dangle") || `the late drag is not over: ${actions}`;
      });
      // The user moves on, the button up.
      for (let step = 1; step <= 10; step++) {
        xdotool("mousemove", px + side * 20 * step, py - 30 * step);
        await sleep(30);
      }
      await sleep(500);
      assert.ok(Math.abs(bottom() - floor) <= 2, `after the late drag: bottom ${bottom()}, floor ${floor}`);
      await typedReachTerminal("after the late drag");
    } finally {
      await close();
    }
  });

  test("the pet window has no decorations, stays above, off the taskbar and the pager, and is see-through", async () => {
    await assertPetAsItShouldBe("at start");
    // An ordinary window of the desk, as the sticky notes are, transient for
    // nothing: a window manager that minimizes a group's transients while no
    // main window of the group shows (kwin) would otherwise minimize Nilo
    // when it shows together with a sticky note.
    const props = xprop(petId, "_NET_WM_WINDOW_TYPE", "WM_TRANSIENT_FOR");
    const types = props.match(/_NET_WM_WINDOW_TYPE\(ATOM\) = (.*)/)?.[1].split(", ") ?? [];
    assert.equal(types.find((t) => t.startsWith("_NET_WM_WINDOW_TYPE_")), "_NET_WM_WINDOW_TYPE_NORMAL", props);
    assert.match(props, /WM_TRANSIENT_FOR:\s+not found/, props);
    // Beside the robot but inside its window the screen shows the desktop.
    const g = geometry(petId);
    const [inside] = (await x.pixels(x.root, g.x + 6, g.y + 6, 1, 1))[0];
    const [desktop] = (await x.pixels(x.root, Math.max(0, g.x - 40), g.y + 6, 1, 1))[0];
    assert.ok(near(inside, desktop), `inside the window ${inside}, the desktop beside it ${desktop}`);
  });

  test("hidden and shown in every way, the pet stays off the taskbar and above, and never takes the focus", async () => {
    // A window of the user's, which the window manager focuses as it maps it.
    const mine = await x.createWindow({ x: 100, y: 100, width: 400, height: 300, title: "the user's work" });
    await x.mapWindow(mine);
    await waitUntil(async () => (await inputFocus()) === mine);
    try {
      const ways = [
        ["pet_hide and pet_show", () => call(pet, "pet_hide"), () => call(pet, "pet_show")],
        [
          "showOnlyWhenNeeded",
          () => call(pet, "prefs_set", { patch: { showOnlyWhenNeeded: true } }),
          () => call(pet, "prefs_set", { patch: { showOnlyWhenNeeded: false } }),
        ],
      ];
      // Minimized by the window manager (where it can), a show brings it back.
      if (/_NET_WM_STATE_HIDDEN/.test(rootProp("_NET_SUPPORTED")))
        ways.push(["minimized, then pet_show", () => execFileSync("xdotool", ["windowminimize", String(petId)]), () => call(pet, "pet_show")]);
      for (const [way, hide, show] of ways) {
        for (let round = 0; round < 2; round++) {
          await hide();
          await waitUntil(() => !petShown());
          await show();
          await waitUntil(() => petShown());
          await assertPetAsItShouldBe(`${way}, round ${round + 1}`);
          const order = stacking();
          assert.ok(order.indexOf(petId) > order.indexOf(mine), `${way}: the pet is below the user's window: ${order}`);
          assert.equal(await inputFocus(), mine, `${way}: the pet took the focus`);
        }
      }
      // A hide and a show at once: the window manager may handle the withdraw
      // after the new map's states were written; they are asked for again.
      for (let round = 1; round <= 5; round++) {
        // Each answers once its work is handed to the window system: nothing waits for the manager between them.
        await call(pet, "pet_hide");
        await call(pet, "pet_show");
        await waitUntil(async () => {
          if (!petShown()) return "hidden";
          const facts = wmFacts(petId);
          return ["_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"].every((st) => facts.states.includes(st)) ||
            `quick round ${round}: ${facts.text}`;
        });
        assert.ok(onEveryDesktop(petId), `quick round ${round}`);
        assert.equal(await inputFocus(), mine, `quick round ${round}: the pet took the focus`);
      }
    } finally {
      await x.destroyWindow(mine);
    }
  });

  test("the workspace window keeps its frame, title and taskbar entry, and closing it leaves the pet as it was", async () => {
    await call(pet, "workspace_open", { page: "today" });
    await waitUntil(() => windowsOf(app.pid, "Nilo · Your daily quillmate").length === 1);
    const [ws] = windowsOf(app.pid, "Nilo · Your daily quillmate");
    await waitUntil(() => mapped(ws.id));
    const facts = wmFacts(ws.id);
    assert.equal(facts.decorated, true, facts.text);
    assert.ok(facts.extents && facts.extents[2] > 10, `no title bar: ${facts.text}`);
    assert.ok(!facts.states.includes("_NET_WM_STATE_SKIP_TASKBAR"), facts.text);
    // The title bar's close.
    await sendDeleteWindow(ws.id);
    await waitUntil(() => windowsOf(app.pid, "Nilo · Your daily quillmate").length === 0);
    await waitUntil(() => petShown());
    await assertPetAsItShouldBe("after the workspace closed");
  });

  test("fifty refits, some in the middle of a glide, leave the feet on the floor and the saved place on a screen", { timeout: 180_000 }, async () => {
    const floor = floorY();
    // The robot's own stories would move it meanwhile: a still robot.
    await call(pet, "prefs_set", { patch: { reducedMotion: true } }).catch(() => {});
    await call(pet, "pet_motion_stop", { settle: true });
    const heights = [140, 210, 380, 90, 720, 300, 160, 455, 80, 260];
    const sizes = [128, 160, 96, 160, 128];
    const onFloor = async (when) => {
      // The page refits as bubbles come and go: only the bottom edge counts.
      await waitUntil(() => {
        const g = geometry(petId);
        return Math.abs(g.y + g.height - floor) <= 1 || `${when}: bottom ${g.y + g.height}, floor ${floor}`;
      }, 3000);
    };
    for (let i = 0; i < 50; i++) {
      if (i % 10 === 9) {
        await call(pet, "prefs_set", { patch: { robotSize: sizes[Math.floor(i / 10)] } });
      } else if (i % 5 === 2) {
        // A glide along the floor with a refit half-way.
        const token = await call(pet, "pet_motion_stop", { settle: true });
        const glide = invokeResult(pet, "pet_motion", {
          token,
          dx: i % 2 ? -120 : 120,
          lift: 0,
          ms: 700,
          ease: "linear",
          robotSize: 96,
          edgeMode: false,
        });
        await sleep(300);
        await call(pet, "pet_fit", { height: heights[i % heights.length] });
        await glide;
      } else {
        await call(pet, "pet_fit", { height: heights[i % heights.length] });
      }
      await onFloor(`refit ${i + 1}`);
    }
    // The watchdog stores the place at its next pass; it is on the screen.
    await call(pet, "reminder_create", { text: "wake the pass", due: "2031-01-07T10:00" });
    await waitUntil(async () => Array.isArray((await call(pet, "prefs_get")).petPosition), 20000);
    const [px, bottom] = (await call(pet, "prefs_get")).petPosition;
    const screen = execFileSync("xwininfo", ["-root"], { encoding: "utf8" });
    const width = Number(screen.match(/Width: (\d+)/)[1]);
    assert.ok(px >= 0 && px + 280 <= width, `petPosition x ${px}`);
    assert.ok(Math.abs(bottom - floor) <= 1, `petPosition bottom ${bottom}, floor ${floor}`);
  });

  test("refits right after changes of the robot's size never take the window off the floor, not even for a moment", { timeout: 180_000 }, async () => {
    const floor = floorY();
    await call(pet, "prefs_set", { patch: { reducedMotion: true } }).catch(() => {});
    await call(pet, "pet_motion_stop", { settle: true });
    // The window manager's frame holds the pet window; every place and size
    // it gives the frame is reported on the root window, also one it keeps
    // only until the next request.
    const frame = Number(execFileSync("xwininfo", ["-id", String(petId), "-children"], { encoding: "utf8" }).match(/Parent window id: (0x[0-9a-f]+)/)[1]);
    const rest = (() => {
      const f = geometry(frame);
      const g = geometry(petId);
      return f.y + f.height - (g.y + g.height);
    })();
    const watcher = await XClient.open();
    const offFloor = [];
    let round = 0;
    watcher.listeners.push((e) => {
      // ConfigureNotify of the frame: y at 18, height at 22, border at 24.
      if ((e[0] & 0x7f) !== 22 || e.readUInt32LE(8) !== frame) return;
      const bottom = e.readInt16LE(18) + e.readUInt16LE(22) + 2 * e.readUInt16LE(24) - rest;
      if (Math.abs(bottom - floor) > 1) offFloor.push(`round ${round}: bottom ${bottom}, height ${e.readUInt16LE(22)}`);
    });
    const heights = [140, 260, 90, 380, 210, 455, 160, 720, 124, 300];
    const sizes = [128, 160, 96];
    try {
      await watcher.selectInput(watcher.root, 0x80000); // SubstructureNotify
      for (round = 1; round <= 30; round++) {
        // The page fits the window to the robot's new size while the next
        // fit is on its way.
        await call(pet, "prefs_set", { patch: { robotSize: sizes[round % sizes.length] } });
        await call(pet, "pet_fit", { height: heights[round % heights.length] });
        await waitUntil(() => {
          const g = geometry(petId);
          return Math.abs(g.y + g.height - floor) <= 1 || `round ${round}: bottom ${g.y + g.height}, floor ${floor}`;
        }, 3000);
      }
      assert.deepEqual(offFloor, [], `the frame was given a place off the floor (${floor})`);
    } finally {
      watcher.close();
      await call(pet, "prefs_set", { patch: { robotSize: 96 } });
    }
  });

  test("a full-screen window hides the pet and the sticky notes; after it they come back undecorated, above and off the taskbar", { timeout: 240_000 }, async () => {
    const note = await call(pet, "note_sticky_new");
    await call(pet, "note_save", { id: note.id, version: 1, input: { title: "", text: "groceries" } });
    const page = await connect(port, await waitForTarget(port, STICKY + note.id, app));
    pages.push(page);
    await waitForBridge(page);
    await waitUntil(() => windowsOf(app.pid, "Nilo sticky note").length === 1);
    const [sticky] = windowsOf(app.pid, "Nilo sticky note");
    await waitUntil(() => mapped(sticky.id));
    const stickyFacts = (when) => {
      const f = wmFacts(sticky.id);
      assert.equal(f.decorated, false, `${when}: ${f.text}`);
      for (const s of ["_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"])
        assert.ok(f.states.includes(s), `${when}: ${s} missing\n${f.text}`);
    };
    stickyFacts("at first");

    const film = await x.createWindow({ width: 640, height: 480, title: "a film" });
    await x.mapWindow(film);
    try {
      // The user turns to the film (a window manager may not focus a new window of another program).
      await waitUntil(() => mapped(film));
      execFileSync("xdotool", ["windowactivate", String(film)]);
      await waitUntil(async () => (await inputFocus()) === film);
      // Then it goes full screen (_NET_WM_STATE_ADD). The program hears the
      // change of the active window's state and looks at once, well before
      // its next pass would (up to a minute away).
      await x.messageWindowManager(film, "_NET_WM_STATE", [1, await x.internAtom("_NET_WM_STATE_FULLSCREEN"), 0, 1]);
      await waitUntil(() => /_NET_WM_STATE_FULLSCREEN/.test(xprop(film, "_NET_WM_STATE")));
      await waitUntil(() => !petShown() && !mapped(sticky.id), 10_000, 100);
    } finally {
      await x.destroyWindow(film);
    }
    // Back as the film ends, not at the next look of the pass (15 s away).
    await waitUntil(() => petShown() && mapped(sticky.id), 5000, 100);
    await assertPetAsItShouldBe("after the full screen");
    stickyFacts("after the full screen");
    await askingNothing([petId, sticky.id], "after the full screen");
  });

  test("ten full-screen rounds and ten hides and shows leave the pet and a sticky note where they were", { timeout: 240_000 }, async () => {
    const [sticky] = windowsOf(app.pid, "Nilo sticky note");
    assert.ok(sticky, "the sticky note of the full-screen test is open");
    await call(pet, "prefs_set", { patch: { reducedMotion: true } }).catch(() => {});
    await call(pet, "pet_motion_stop", { settle: true });
    const { where, stayed } = await placesOf(sticky.id);
    const film = await focusedFilm();
    try {
      for (let round = 1; round <= 10; round++) {
        await film.fullScreen(true);
        await waitUntil(() => !petShown() && !mapped(sticky.id), 10_000, 100);
        await film.fullScreen(false);
        await waitUntil(() => petShown() && mapped(sticky.id), 5000, 100);
        // A window manager that moves a window it maps moves it again at each
        // round: a move left standing adds up.
        await waitUntil(where(`full screen, round ${round}`), 3000);
      }
    } finally {
      await film.close();
    }
    for (let round = 1; round <= 10; round++) {
      await call(pet, "pet_hide");
      await waitUntil(() => !petShown());
      await call(pet, "pet_show");
      await waitUntil(() => petShown());
      await waitUntil(where(`pet_hide and pet_show, round ${round}`), 3000);
    }
    await stayed();
  });

  test("full-screen windows and hides that come again at once leave the pet and a sticky note where they were", { timeout: 120_000 }, async () => {
    const [sticky] = windowsOf(app.pid, "Nilo sticky note");
    assert.ok(sticky, "the sticky note of the full-screen test is open");
    await call(pet, "pet_motion_stop", { settle: true });
    const { where, stayed } = await placesOf(sticky.id);
    // Each hide comes before the program has looked at the place the window
    // manager gave the shown window (i3 offsets it by a frame).
    const film = await focusedFilm();
    try {
      for (let round = 1; round <= 8; round++) {
        await film.fullScreen(true);
        await waitUntil(() => withdrawn(petId) && withdrawn(sticky.id), 10_000, 20);
        await film.fullScreen(false);
        await waitUntil(() => petShown() && mapped(sticky.id), 5000, 20);
      }
    } finally {
      await film.close();
    }
    await waitUntil(where("after the full-screen rounds"), 3000);
    for (let round = 1; round <= 4; round++) {
      await call(pet, "pet_show");
      await waitUntil(() => petShown(), 5000, 20);
      await call(pet, "pet_hide");
      await waitUntil(() => withdrawn(petId), 5000, 20);
    }
    await call(pet, "pet_show");
    await waitUntil(() => petShown());
    await waitUntil(where("after the hides and shows"), 3000);
    await stayed();
  });

  test("a full-screen window that closes with no other window to take the focus brings the pet back at once", { timeout: 120_000 }, async () => {
    // The user's own window is put away: the film is all there is, and a
    // window manager left with nothing to focus may keep naming the closed
    // film active (openbox does).
    await x.unmapWindow(work);
    const film = await x.createWindow({ width: 640, height: 480, title: "a film" });
    try {
      await x.mapWindow(film);
      await waitUntil(() => mapped(film));
      execFileSync("xdotool", ["windowactivate", String(film)]);
      await waitUntil(async () => (await inputFocus()) === film);
      await x.messageWindowManager(film, "_NET_WM_STATE", [1, await x.internAtom("_NET_WM_STATE_FULLSCREEN"), 0, 1]);
      await waitUntil(() => withdrawn(petId), 10_000, 100);
    } finally {
      await x.destroyWindow(film);
    }
    try {
      // Its end is all the program hears; the next look of the pass is 15 s away.
      await waitUntil(() => petShown(), 5000, 100);
      await assertPetAsItShouldBe("after the film closed");
    } finally {
      await x.mapWindow(work);
      await waitUntil(() => mapped(work));
      execFileSync("xdotool", ["windowactivate", String(work)]);
      await waitUntil(async () => (await inputFocus()) === work);
    }
  });

  test("a full-screen window the user turned away from to the bare desk brings the pet and the sticky note back as its full screen ends", { timeout: 120_000 }, async () => {
    const [sticky] = windowsOf(app.pid, "Nilo sticky note");
    assert.ok(sticky, "the sticky note of the full-screen test is open");
    const film = await focusedFilm();
    try {
      await film.fullScreen(true);
      await waitUntil(() => withdrawn(petId) && withdrawn(sticky.id), 10_000, 100);
      // The keyboard goes to the desk itself, as a click on another
      // monitor's empty desktop sends it: a window manager may name no
      // window active then (metacity), while the film stays full screen.
      execFileSync("xdotool", ["windowfocus", String(x.root)]);
      await waitUntil(async () => (await inputFocus()) !== film);
      await film.fullScreen(false);
      // Back as the full screen ends, not at the next look of the pass (15 s away).
      await waitUntil(async () => (petShown() && mapped(sticky.id)) || `active ${await activeWindow()}: pet shown ${petShown()}, note shown ${mapped(sticky.id)}`, 5000, 100);
    } finally {
      await film.close();
      execFileSync("xdotool", ["windowactivate", String(work)]);
      await waitUntil(async () => (await inputFocus()) === work);
    }
  });

  test("after a switch of virtual desktop the pet, its reminder bubble and the sticky notes are on the new one", { timeout: 180_000 }, async () => {
    assert.ok(Number(rootProp("_NET_NUMBER_OF_DESKTOPS").split("=")[1]) >= 3, rootProp("_NET_NUMBER_OF_DESKTOPS"));
    const [sticky] = windowsOf(app.pid, "Nilo sticky note");
    assert.ok(sticky, "the sticky note of the full-screen test is open");
    try {
      toDesktop(2);
      await waitUntil(() => currentDesktop() === 2);
      await waitUntil(() => petShown() && mapped(sticky.id), 2000);
      assert.ok(onEveryDesktop(sticky.id), xprop(sticky.id, "_NET_WM_DESKTOP", "_NET_WM_STATE"));
      // A reminder that comes due now shows its bubble where the user is.
      const text = "Call the plumber";
      // This minute may have passed by the time the call is made; on a
      // loaded machine even the next one may, so each try reads the clock anew.
      let made;
      for (const ahead of [0, 60_000, 60_000]) {
        made = await invokeResult(pet, "reminder_create", { text, due: localMinute(ahead), repeat: null, afterCall: false });
        if (!("error" in made)) break;
      }
      assert.ok(!("error" in made), made.error);
      const bubble = `[...document.querySelectorAll(".speech-bubble .bubble-text")].some((p) => p.textContent.includes(${JSON.stringify(text)}))`;
      await waitUntil(async () => (await evaluate(pet, bubble)) === true, 130_000, 200);
      assert.equal(currentDesktop(), 2);
      assert.ok(petShown(), "the pet is not on the desktop the user is on");
      await assertPetAsItShouldBe("on desktop 2");
      // A second launch finds it there and leaves it.
      const second = launch(home, await freePort());
      assert.equal((await second.exited).code, 0, second.output);
      assert.ok(petShown());
    } finally {
      toDesktop(0);
      await waitUntil(() => currentDesktop() === 0);
    }
  });

  test("switching to a desktop without the user's windows leaves the keyboard focus off the pet", async () => {
    // The X server reports every time the pet window gets the focus.
    const watcher = await XClient.open();
    let focused = 0;
    watcher.listeners.push((e) => {
      if ((e[0] & 0x7f) === 9 && e.readUInt32LE(4) === petId && e[8] === 0) focused++;
    });
    try {
      await watcher.selectInput(petId, FOCUS_CHANGE);
      for (const desktop of [3, 1]) {
        toDesktop(desktop);
        await waitUntil(() => currentDesktop() === desktop && petShown());
        // A window manager picks the window to focus on the new desktop as it switches.
        await sleep(1000);
        assert.equal(focused, 0, `desktop ${desktop}: the pet got the focus`);
        assert.notEqual(await inputFocus(), petId, `desktop ${desktop}`);
        assert.notEqual(await activeWindow(), petId, `desktop ${desktop}`);
      }
    } finally {
      watcher.close();
      toDesktop(0);
      await waitUntil(() => currentDesktop() === 0);
    }
  });

  test("closing the workspace gives the focus back to the user's window, never to the pet", async () => {
    execFileSync("xdotool", ["windowactivate", "--sync", String(work)]);
    await waitUntil(async () => (await inputFocus()) === work);
    for (const round of [1, 2]) {
      await call(pet, "workspace_open", { page: "today" });
      await waitUntil(() => windowsOf(app.pid, "Nilo · Your daily quillmate").length === 1);
      const [ws] = windowsOf(app.pid, "Nilo · Your daily quillmate");
      await waitUntil(async () => (await activeWindow()) === ws.id || `round ${round}: active ${await activeWindow()}`);
      await sendDeleteWindow(ws.id);
      await waitUntil(() => windowsOf(app.pid, "Nilo · Your daily quillmate").length === 0);
      await waitUntil(async () => (await activeWindow()) === work || `round ${round}: active ${await activeWindow()}, pet ${petId}`);
      await waitUntil(async () => (await inputFocus()) === work);
    }
    // A hidden pet comes back without the focus, and so does a second launch's show.
    await call(pet, "pet_hide");
    await waitUntil(() => !petShown());
    const second = launch(home, await freePort());
    assert.equal((await second.exited).code, 0, second.output);
    await waitUntil(() => petShown());
    assert.equal(await inputFocus(), work);
    assert.equal(await activeWindow(), work);
  });

  test("after a press on the robot, the keys typed after quick input's Escape, its Enter and a bubble's answer reach the user's terminal", { timeout: 240_000 }, async () => {
    const pressAt = (px, py) => execFileSync("xdotool", ["mousemove", String(px), String(py), "click", "1"]);
    const field = "document.activeElement?.classList.contains('qi-field') === true";
    const openQuickInput = async () => {
      // The pointer's events as the page saw them, said on failure.
      await evaluate(
        pet,
        `(() => {
          window.__press = [];
          if (window.__pressHeard) return;
          window.__pressHeard = true;
          for (const type of ["pointerdown", "pointerup", "click", "dblclick", "pointermove"])
            document.addEventListener(type, (e) => window.__press.push(type + " " + (e.target.className?.baseVal ?? e.target.className) + " " + e.detail + " " + e.buttons + " " + e.screenX + "," + e.screenY), true);
        })()`,
      );
      const g = geometry(petId);
      const at = [g.x + g.width / 2, g.y + g.height - 50];
      pressAt(...at);
      await waitUntil(async () => (await inputFocus()) === petId || `focus on ${await inputFocus()}, pet ${petId}`);
      const add = `[...document.querySelectorAll('.nilo-quick-menu .menu-row')].find((b) => b.textContent.includes('Add a reminder'))`;
      // Said on failure: what the page showed instead of the menu.
      const shown = `JSON.stringify({ bubbles: [...document.querySelectorAll(".speech-bubble")].map((b) => b.textContent), menu: Boolean(document.querySelector(".nilo-quick-menu")), active: document.activeElement?.className ?? null, action: document.querySelector(".pet-stage")?.dataset.action ?? null, story: document.querySelector(".pet-stage")?.dataset.story ?? null, pressed: ${JSON.stringify(at.join(","))}, events: window.__press })`;
      await waitUntil(async () => (await evaluate(pet, `Boolean(${add})`)) === true || `no "Add a reminder": ${await evaluate(pet, shown)}`);
      await evaluate(pet, `${add}.click()`);
      await waitUntil(async () => (await evaluate(pet, field)) === true);
    };
    const { typedReachTerminal, close } = await userTerminal();
    try {
      // Escape: what was typed into the input stays there, what comes after goes to the terminal.
      await openQuickInput();
      execFileSync("xdotool", ["type", "wat"]);
      await waitUntil(async () => (await evaluate(pet, "document.querySelector('.qi-field')?.value")) === "wat");
      execFileSync("xdotool", ["key", "Escape"]);
      await typedReachTerminal("after Escape");

      // Enter: the "Done" line holds the keyboard on its buttons while it shows, then gives it back.
      await openQuickInput();
      await evaluate(pet, "window.__focusedWhileDone = []; document.addEventListener('focusin', (e) => document.querySelector('.qi-done') && window.__focusedWhileDone.push(e.target.className))");
      execFileSync("xdotool", ["type", "water the plants in 10 minutes"]);
      await waitUntil(async () => (await evaluate(pet, `document.querySelector(".qi-line")?.dataset.phase`)) === "ready");
      execFileSync("xdotool", ["key", "Return"]);
      await typedReachTerminal("after Enter");
      const focused = await evaluate(pet, "JSON.stringify(window.__focusedWhileDone)");
      assert.ok(JSON.parse(focused).some((c) => /qi-button/.test(c)), `focused while "Done" showed: ${focused}`);

      // A bubble's answer, pressed with the pointer.
      // A break's bubble asks whether to start it now.
      await call(pet, "nudge_preview", { kind: "stretch" });
      const button = `(() => {
        const b = [...document.querySelectorAll(".speech-bubble .bubble-button")].find((e) => /Skip/.test(e.textContent));
        if (!b) return null;
        const r = b.getBoundingClientRect();
        return JSON.stringify([Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2), innerHeight]);
      })()`;
      let at = null;
      // Pressed once the page has refitted its window around the bubble.
      await waitUntil(async () => {
        const now = await evaluate(pet, button);
        const same = now !== null && now === at && JSON.parse(now)[2] === geometry(petId).height;
        at = now;
        return same;
      }, 15_000, 200);
      const [bx, by] = JSON.parse(at);
      const g = geometry(petId);
      pressAt(g.x + bx, g.y + by);
      await typedReachTerminal("after a bubble's answer");
    } finally {
      await close();
    }
  });

  // The desk shown (1) or left (0) as a desktop's "show desktop" asks the
  // window manager; and whether it is shown now.
  const showDesktop = (on) => x.messageWindowManager(x.root, "_NET_SHOWING_DESKTOP", [on, 0, 0, 0]);
  const showing = () => Number(rootProp("_NET_SHOWING_DESKTOP").split("=")[1]);
  // The sticky note of the full-screen test, where the window manager can
  // show the desk; none where it cannot.
  const noteForTheDesk = (t) => {
    if (!rootProp("_NET_SUPPORTED").includes("_NET_SHOWING_DESKTOP")) return t.skip("the window manager cannot show the desktop");
    const [sticky] = windowsOf(app.pid, "Nilo sticky note");
    assert.ok(sticky, "the sticky note of the full-screen test is open");
    return sticky;
  };

  test("after the desktop was shown the pet and the sticky note are on the desk again, asking for no attention", async (t) => {
    const sticky = noteForTheDesk(t);
    if (!sticky) return;
    // The user ends it with the same command, or by turning to a window of theirs.
    const ways = [
      ["the command again", () => showDesktop(0)],
      [
        "a window of the user's",
        async () => {
          execFileSync("xdotool", ["windowactivate", String(work)]);
          await waitUntil(async () => showing() === 0 || (await activeWindow()) === work);
          // A window manager that goes on showing the desktop (icewm) is told to stop.
          if (showing() === 1) await showDesktop(0);
        },
      ],
    ];
    for (const [way, end] of ways) {
      await showDesktop(1);
      await waitUntil(() => showing() === 1);
      await end();
      await waitUntil(() => showing() === 0);
      await waitUntil(() => (petShown() && mapped(sticky.id)) || `ended by ${way}: pet shown ${petShown()}, note shown ${mapped(sticky.id)}`, 8000);
      await assertPetAsItShouldBe(`after showing the desktop, ended by ${way}`);
      await askingNothing([petId, sticky.id], `after showing the desktop, ended by ${way}`);
    }
  });

  test("a pet and a sticky note the window manager minimized while the desk was shown are on the desk again after it", async (t) => {
    const sticky = noteForTheDesk(t);
    if (!sticky) return;
    const iconic = (id) => /window state: Iconic/.test(xprop(id, "WM_STATE"));
    // openbox minimizes every window but the one the user turns to when that
    // ends the desk's showing; the program hears of the minimizing before the
    // end, or after it, as the machine's load has it. Here it hears of it
    // first, every time: the pet's page is hidden before the desk is left.
    await showDesktop(1);
    await waitUntil(() => showing() === 1);
    for (const id of [petId, sticky.id]) await x.messageWindowManager(id, "WM_CHANGE_STATE", [3, 0, 0, 0]);
    await waitUntil(() => (iconic(petId) && iconic(sticky.id)) || `pet ${xprop(petId, "WM_STATE")}, note ${xprop(sticky.id, "WM_STATE")}`);
    await waitUntil(async () => (await evaluate(pet, "document.visibilityState")) === "hidden");
    await showDesktop(0);
    await waitUntil(() => showing() === 0);
    await waitUntil(() => (petShown() && mapped(sticky.id)) || `pet shown ${petShown()}, note shown ${mapped(sticky.id)}`, 8000);
    await assertPetAsItShouldBe("after the desk was shown with the pet minimized");
    await askingNothing([petId, sticky.id], "after the desk was shown with the pet minimized");
  });

  test("after the desktop was shown, a window the user turns to brings the pet and the sticky note back within a second", async (t) => {
    const sticky = noteForTheDesk(t);
    if (!sticky) return;
    await showDesktop(1);
    try {
      await waitUntil(() => (showing() === 1 && !mapped(work)) || `showing ${showing()}, the user's window shown ${mapped(work)}`);
      // As a click on its taskbar button: a window manager may go on showing
      // the desktop after it (icewm does).
      execFileSync("xdotool", ["windowactivate", String(work)]);
      await waitUntil(() => mapped(work));
      await waitUntil(() => (petShown() && mapped(sticky.id)) || `showing ${showing()}: pet shown ${petShown()}, note shown ${mapped(sticky.id)}`, 1000, 20);
      await assertPetAsItShouldBe("after the user turned from the desk to a window");
    } finally {
      if (showing() === 1) await showDesktop(0);
      await waitUntil(() => showing() === 0);
      execFileSync("xdotool", ["windowactivate", String(work)]);
    }
  });

  test("the window switcher (Alt+Tab) goes between the user's windows and passes over the pet and the sticky notes", { timeout: 120_000 }, async (t) => {
    // icewm hands the focus to each window its switcher offers while Alt is
    // held, so every Tab shows where it went; other window managers show
    // their choice only when Alt is let go. Three Tabs go three steps down
    // the list, which ends on the user's other window only when the two are
    // all the list holds.
    const manager = windowManagerName();
    if (/"i3"/.test(manager)) return t.skip("i3 has no window switcher");
    const focusesWhileHeld = /IceWM/i.test(manager);
    if (windowsOf(app.pid, "Nilo sticky note").length === 0) {
      await call(pet, "note_sticky_new");
      await waitUntil(() => windowsOf(app.pid, "Nilo sticky note").length === 1);
    }
    // A window manager forgets what it knew of a window when it is hidden:
    // the pet is shown again first.
    await call(pet, "pet_hide");
    await waitUntil(() => !petShown());
    await call(pet, "pet_show");
    const notes = windowsOf(app.pid, "Nilo sticky note").map((w) => w.id);
    await waitUntil(() => (petShown() && notes.every(mapped)) || `pet shown ${petShown()}, notes shown ${notes.map(mapped)}`);
    const ours = new Set([petId, ...notes]);
    const editor = await x.createWindow({ x: 120, y: 120, width: 400, height: 260, title: "the user's editor" });
    await x.mapWindow(editor);
    let altDown = false;
    try {
      await waitUntil(() => mapped(editor));
      // The user's two windows are all the switcher has to offer besides the program's.
      const clients = (rootProp("_NET_CLIENT_LIST").split("#")[1] ?? "").split(",").map((v) => Number(v.trim())).filter(Boolean);
      assert.deepEqual(clients.filter((id) => id !== work && id !== editor && !ours.has(id)), [], "windows of an earlier test are left");
      // Each Tab goes to the user's other window, never to the pet or a note;
      // so does a second Alt+Tab after the first.
      const expectActive = (to, when) =>
        waitUntil(async () => {
          const active = await activeWindow();
          assert.ok(!ours.has(active), `${when}: ${active} is active (pet ${petId}, notes ${notes})`);
          return active === to || `${when}: active ${active}, expected ${to} (pet ${petId}, notes ${notes})`;
        }, 5000);
      for (const round of [1, 2]) {
        execFileSync("xdotool", ["windowactivate", "--sync", String(work)]);
        await expectActive(work, `round ${round}, at the start`);
        execFileSync("xdotool", ["keydown", "alt"]);
        altDown = true;
        let to = work;
        for (const tab of [1, 2, 3]) {
          to = to === work ? editor : work;
          execFileSync("xdotool", ["key", "Tab"]);
          if (focusesWhileHeld) await expectActive(to, `round ${round}, Tab ${tab} with Alt held`);
        }
        execFileSync("xdotool", ["keyup", "alt"]);
        altDown = false;
        await expectActive(to, `round ${round}, Alt let go`);
        execFileSync("xdotool", ["key", "alt+Tab"]);
        await expectActive(work, `round ${round}, Alt+Tab again`);
      }
    } finally {
      if (altDown) execFileSync("xdotool", ["keyup", "alt"]);
      await x.destroyWindow(editor);
      execFileSync("xdotool", ["windowactivate", String(work)]);
    }
  });

  test("a sticky note that a smaller screen leaves outside the work area is back inside it at once", { timeout: 60_000 }, async () => {
    const [sticky] = windowsOf(app.pid, "Nilo sticky note");
    assert.ok(sticky, "the sticky note of the full-screen test is open");
    const [width, height] = screenSize();
    // The user left the note near the right edge of the larger screen.
    const g = geometry(sticky.id);
    const x0 = width - g.width - 40;
    execFileSync("xdotool", ["windowmove", String(sticky.id), String(x0), "200"]);
    await waitUntil(() => geometry(sticky.id).x === x0);
    const inside = (when) => () => {
      const n = geometry(sticky.id);
      const screen = execFileSync("xwininfo", ["-root"], { encoding: "utf8" });
      const right = Number(screen.match(/Width: (\d+)/)[1]);
      return (n.x >= 0 && n.y >= 0 && n.x + n.width <= right && n.y + n.height <= floorY() + 2) || `${when}: the note at ${n.x},${n.y} ${n.width}x${n.height}`;
    };
    try {
      screenMode(1024, 600);
      await waitUntil(() => floorY() <= 600 - 2);
      await waitUntil(inside("on the smaller screen"), 1000);
    } finally {
      screenMode(width, height);
    }
    await waitUntil(() => floorY() > 600);
    await waitUntil(inside("back on the larger screen"), 1000);
  });

  test("a sticky note stays where the user put it through each change of the screen's size, moved only as much as a smaller screen needs", { timeout: 120_000 }, async () => {
    const [sticky] = windowsOf(app.pid, "Nilo sticky note");
    assert.ok(sticky, "the sticky note of the full-screen test is open");
    const [width, height] = screenSize();
    // Where the note is once it keeps still.
    const settled = () =>
      settledAt(() => {
        const g = geometry(sticky.id);
        return [g.x, g.y];
      });
    // The user leaves the note low on the screen, where a screen of 1024x600
    // has no room for it: there it goes up as far as it must, no further,
    // and back where the user left it on the larger screen (i3 rescales its
    // floating windows to each new size of the screen).
    const x0 = 300;
    const y0 = height - geometry(sticky.id).height - 60;
    // Moved again until it stays: a move in the moment after the screen
    // changes of the tests before counts as the window manager's.
    await waitUntil(async () => {
      if (JSON.stringify(await settled()) === JSON.stringify([x0, y0])) return true;
      execFileSync("xdotool", ["windowmove", String(sticky.id), String(x0), String(y0)]);
      return false;
    }, 20_000, 500);
    try {
      for (const round of [1, 2]) {
        screenMode(1024, 600);
        await waitUntil(() => floorY() <= 600 - 2);
        const low = (when) => () => {
          const n = geometry(sticky.id);
          return (n.x === x0 && n.y + n.height === floorY() + 2) || `round ${round}, ${when}: the note at ${n.x},${n.y} ${n.width}x${n.height}, the floor at ${floorY()}`;
        };
        await waitUntil(low("on the smaller screen"), 5000);
        await settled();
        await waitUntil(low("on the smaller screen, once still"), 1000);
        screenMode(width, height);
        await waitUntil(() => floorY() > 600);
        const back = (when) => () => {
          const n = geometry(sticky.id);
          return (n.x === x0 && n.y === y0) || `round ${round}, ${when}: the note at ${n.x},${n.y}, the user left it at ${x0},${y0}`;
        };
        await waitUntil(back("back on the larger screen"), 5000);
        await settled();
        await waitUntil(back("back on the larger screen, once still"), 1000);
      }
    } finally {
      screenMode(width, height);
    }
  });

  test("under i3 the robot is on the new floor after each change of the bar's mode", { timeout: 60_000 }, async (t) => {
    const manager = windowManagerName();
    if (!/"i3"/.test(manager)) return t.skip("the bar's modes are i3's");
    await call(pet, "pet_motion_stop", { settle: true });
    const height = Number(execFileSync("xwininfo", ["-root"], { encoding: "utf8" }).match(/Height: (\d+)/)[1]);
    // The room the bar's dock window reserves (once i3bar has made its
    // window anew after the screen changes of the tests before).
    const bar = await waitFor(() => height - 2 - floorY(), 5000);
    const barMode = (mode) => execFileSync("i3-msg", ["bar", "mode", mode], { stdio: "ignore" });
    const onFloor = (when, floor) => () => {
      const g = geometry(petId);
      return Math.abs(g.y + g.height - floor) <= 1 || `${when}: bottom ${g.y + g.height}, floor ${floor}`;
    };
    // The robot moves at the window manager's report, which takes a moment;
    // the bound leaves a loaded machine room, while a robot left on the old
    // floor stays there for good.
    try {
      for (const round of [1, 2]) {
        barMode("invisible");
        await waitUntil(onFloor(`round ${round}, the bar hidden`, height - 2), 10_000);
        barMode("dock");
        await waitUntil(onFloor(`round ${round}, the bar docked again`, height - bar - 2), 10_000);
      }
    } finally {
      barMode("dock");
    }
  });

  test("the robot is on the new floor after each change of the screen's size, and stays there", { timeout: 90_000 }, async () => {
    await call(pet, "pet_motion_stop", { settle: true });
    const [width, height] = screenSize();
    // The room the panels reserve along the bottom, which keeps its height
    // on every screen size (i3bar's dock window, icewm's taskbar); i3bar
    // may still be making its window anew after the screen changes of the
    // tests before.
    const manager = windowManagerName();
    const bar = Number(await waitFor(() => {
      const room = height - 2 - floorY();
      return (room > 0 || !/"i3"/.test(manager)) && String(room);
    }, 5000));
    // Only the pet's own window is asked: a look over all windows would take
    // long on a busy machine. A panel that makes its
    // window anew for the new screen (i3bar) leaves the floor at the
    // screen's bottom for a moment.
    const onFloor = (when, w, h, floors) => () => {
      const g = geometry(petId);
      return (floors.some((floor) => Math.abs(g.y + g.height - floor) <= 1) && g.x >= 0 && g.x + g.width <= w) ||
        `${when}: the pet at ${g.x},${g.y} ${g.width}x${g.height}, floor ${floors.join(" or ")}`;
    };
    // Qt may miss one of a screen's growths back from 1024x600, so the
    // screen changes several times.
    const small = [1024, 600];
    const sizes = [small, [width, height], small, [width, height], [1152, 720], small, [width, height], small, [width, height]];
    try {
      for (const [round, [w, h]] of sizes.entries()) {
        screenMode(w, h);
        // As for the bar's modes above: a bound that leaves a loaded machine
        // room, where a robot left on the old floor stays there.
        await waitUntil(onFloor(`change ${round + 1}, to ${w}x${h}`, w, h, [h - bar - 2, h - 2]), 10_000, 20);
        // A window manager that moves its floating windows once the screen
        // changed (i3 keeps them inside the output) has done so once the
        // panel is back on the new screen: the robot is on its floor then.
        await waitUntil(() => floorY() === h - bar - 2 || `change ${round + 1}: the panel is not back`, 15_000);
        await waitUntil(onFloor(`change ${round + 1}, once the panel is back`, w, h, [h - bar - 2]), 10_000, 20);
      }
    } finally {
      screenMode(width, height);
    }
  });

  test("a screen that shrinks and grows and a panel that comes and goes put the robot on the new floor", { timeout: 120_000 }, async () => {
    // Something on the pet page that keeps it busy: a bubble waiting for an answer.
    await call(pet, "reminder_create", { text: "stand on the floor", due: localMinute(-60_000), repeat: null, afterCall: false }).catch(() => {});
    const [width, height] = screenSize();
    const standsOnFloor = (when) => async () => {
      const g = geometry(petId);
      const floor = floorY();
      return Math.abs(g.y + g.height - floor) <= 2 || `${when}: bottom ${g.y + g.height}, floor ${floor}`;
    };
    try {
      screenMode(1024, 600);
      await waitUntil(() => floorY() === 600 - 2);
      await waitUntil(standsOnFloor("shrunk"), 5000);
      screenMode(width, height);
      await waitUntil(() => floorY() === height - 2);
      await waitUntil(standsOnFloor("grown"), 5000);
    } finally {
      screenMode(width, height);
    }
    // A panel along the bottom that reserves 48 px, then goes.
    const panel = await x.createWindow({ x: 0, y: height - 48, width, height: 48, title: "a panel" });
    await x.setProperty(panel, "_NET_WM_WINDOW_TYPE", "ATOM", 32, atoms(await x.internAtom("_NET_WM_WINDOW_TYPE_DOCK")));
    const strut = [0, 0, 0, 48, 0, 0, 0, 0, 0, 0, 0, width - 1];
    await x.setProperty(panel, "_NET_WM_STRUT_PARTIAL", "CARDINAL", 32, atoms(...strut));
    await x.setProperty(panel, "_NET_WM_STRUT", "CARDINAL", 32, atoms(...strut.slice(0, 4)));
    await x.mapWindow(panel);
    try {
      await waitUntil(() => floorY() === height - 48 - 2);
      await waitUntil(standsOnFloor("with the panel"), 5000);
    } finally {
      await x.destroyWindow(panel);
    }
    await waitUntil(() => floorY() === height - 2);
    await waitUntil(standsOnFloor("after the panel"), 5000);
  });
});
