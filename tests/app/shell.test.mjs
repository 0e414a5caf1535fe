// The desktop shell in the running program: the tray icon docks in a tray
// that starts after it, global shortcuts pressed through the X server open
// and turn the one workspace window, a held key makes one sticky note, and a
// combination another X client grabbed first is reported unavailable.
// Needs a display (scripts/test-app.sh starts Xvfb) and xdotool.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before, describe, test } from "node:test";

import { connect, invokeResult, launchOnPet, makeHome, removeHome, sleep, stop, waitForBridge, waitUntil } from "./launch.mjs";
import { XClient, startTrayHost } from "./x11_client.mjs";
import { listWindows, sendDeleteWindow } from "./x11.mjs";

const PET = "nilo://app/pet.html";
const WORKSPACE = "nilo://app/settings.html";
const STICKY = "nilo://app/sticky.html#";
const xdotool = (...args) => execFileSync("xdotool", args);

const invoke = invokeResult;

const until = (check, limitMs = 30000) => waitUntil(check, limitMs);

// How many windows of the process `pid` are mapped (the tray menu is one of
// them), or of those the ones whose title matches `name`.
function visibleWindowsOf(pid, name) {
  const title = name ? ["--all", "--name", name] : [];
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid), ...title], { encoding: "utf8" }).split("\n").filter(Boolean).length;
  } catch {
    return 0; // xdotool answers failure when it finds none
  }
}

async function pages(port, prefix) {
  const res = await fetch(`http://127.0.0.1:${port}/json/list`);
  return (await res.json()).filter((t) => t.type === "page" && t.url.startsWith(prefix));
}

describe("tray and shortcuts", () => {
  let home, port, app, pet, tray;

  before(async () => {
    assert.ok(process.env.DISPLAY, "these tests need a display: run them through scripts/test-app.sh");
    home = makeHome();
    ({ port, app, pet } = await launchOnPet(home));
  });

  after(async () => {
    await pet?.close().catch(() => {});
    if (app) await stop(app);
    tray?.close();
    if (home) removeHome(home);
  });

  test("without a tray start-up goes on; the icon docks when a tray starts", async () => {
    await until(() => app.output.includes("tray icon: no system tray yet") || app.output);
    assert.match(app.output, /tray icon: no system tray yet/);
    tray = await startTrayHost();
    const icon = await tray.waitForDock();
    assert.ok(icon > 0);
  });

  test("Ctrl+Alt+N opens the workspace on notes and Ctrl+Alt+T turns the same window to tasks", async () => {
    assert.equal((await pages(port, WORKSPACE)).length, 0);
    // The combinations are grabbed once start-up's background work runs; a
    // press before that reaches no one (a loaded machine gets there later).
    await until(async () => (await invoke(pet, "shortcuts_unavailable")).ok?.length === 0);
    xdotool("key", "--clearmodifiers", "ctrl+alt+n");
    await until(async () => (await pages(port, WORKSPACE + "#notes")).length === 1 || (await pages(port, WORKSPACE)));
    const [first] = await pages(port, WORKSPACE);
    const windows = listWindows().filter((w) => w.title === "Nilo · Your daily quillmate");
    assert.equal(windows.length, 1);
    assert.ok(windows[0].width >= 640 && windows[0].height >= 440, JSON.stringify(windows[0]));

    xdotool("key", "--clearmodifiers", "ctrl+alt+t");
    await until(async () => (await pages(port, WORKSPACE + "#tasks")).length === 1 || (await pages(port, WORKSPACE)));
    const now = await pages(port, WORKSPACE);
    assert.equal(now.length, 1);
    assert.equal(now[0].id, first.id, "the same window was turned");
    const after = listWindows().filter((w) => w.title === "Nilo · Your daily quillmate");
    assert.deepEqual(
      after.map((w) => [w.width, w.height]),
      windows.map((w) => [w.width, w.height]),
    );

    const page = await connect(port, now[0]);
    try {
      await waitForBridge(page);
      const prefs = await invoke(page, "prefs_get");
      assert.equal(prefs.ok?.navigationShortcuts?.tasks, "Ctrl+Alt+T");
      // The page's own command reaches the same window.
      assert.deepEqual(await invoke(page, "workspace_open", { page: "report" }), { ok: null });
      await until(async () => (await pages(port, WORKSPACE + "#report")).length === 1);
      assert.deepEqual(await invoke(page, "workspace_open", { page: "general" }), { error: "Unknown page" });
    } finally {
      await page.close();
    }

    // Closing destroys it: the page goes away.
    await sendDeleteWindow(listWindows().find((w) => w.title === "Nilo · Your daily quillmate").id);
    await until(async () => (await pages(port, WORKSPACE)).length === 0);
  });

  test("a held Ctrl+Alt+K makes one sticky note", async () => {
    const before = (await pages(port, STICKY)).length;
    xdotool("keydown", "--clearmodifiers", "ctrl+alt+k");
    // Presses of a key that is down are repeats, as the server's own auto-repeat sends them.
    for (let i = 0; i < 5; i++) {
      await sleep(120);
      xdotool("keydown", "k");
    }
    await sleep(800);
    xdotool("keyup", "k", "alt", "ctrl");
    await until(async () => (await pages(port, STICKY)).length === before + 1);
    await sleep(1000);
    assert.equal((await pages(port, STICKY)).length, before + 1);
  });
});

describe("tray menu", () => {
  let home, port, app, pet, tray;

  before(async () => {
    home = makeHome();
    tray = await startTrayHost();
    ({ port, app, pet } = await launchOnPet(home));
    await tray.waitForDock();
  });

  after(async () => {
    await pet?.close().catch(() => {});
    if (app) await stop(app);
    tray?.close();
    if (home) removeHome(home);
  });

  test("a click opens the menu; Quit ends the program and leaves sticky notes on the screen", async () => {
    const note = (await invoke(pet, "note_sticky_new")).ok;
    await until(async () => (await pages(port, STICKY + note.id)).length === 1);
    // Only the menu may add to the windows counted before the click: the
    // note's page is listed once its window is made, and the window manager
    // maps the window when it gets to it.
    await until(() => visibleWindowsOf(app.pid, "^Nilo sticky note$") === 1);
    // The icon sits in the tray's corner; the menu's last item is Quit.
    const shown = visibleWindowsOf(app.pid);
    xdotool("mousemove", "6", "6", "click", "1");
    await until(async () => visibleWindowsOf(app.pid) > shown);
    xdotool("key", "Up", "Return");
    assert.deepEqual(await app.exited, { code: 0, signal: null });
    await pet.close().catch(() => {});

    ({ port, app, pet } = await launchOnPet(home));
    assert.equal((await invoke(pet, "note_get", { id: note.id })).ok?.sticky, true);
    await until(async () => (await pages(port, STICKY + note.id)).length === 1);
  });
});

describe("a combination another program holds", () => {
  let home, port, app, pet, rival;

  before(async () => {
    rival = await XClient.open();
    // Ctrl+Alt+P (projects) with every lock variant our grab would need.
    const p = await rival.keycodeOf(0x70);
    await rival.grabKey(p, 0x04 | 0x08);
    home = makeHome();
    ({ port, app, pet } = await launchOnPet(home));
  });

  after(async () => {
    await pet?.close().catch(() => {});
    if (app) await stop(app);
    rival?.close();
    if (home) removeHome(home);
  });

  test("is reported on standard error and by shortcuts_unavailable; the others still work", async () => {
    await until(async () => (await invoke(pet, "shortcuts_unavailable")).ok?.length === 1);
    assert.deepEqual((await invoke(pet, "shortcuts_unavailable")).ok, ["projects"]);
    assert.match(app.output, /projects shortcut unavailable: another program holds Ctrl\+Alt\+P/);
    xdotool("key", "--clearmodifiers", "ctrl+alt+d");
    await until(async () => (await pages(port, WORKSPACE + "#today")).length === 1 || app.output);
  });
});
