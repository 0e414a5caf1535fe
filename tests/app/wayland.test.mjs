// The program in a Wayland session, as GNOME runs it through XWayland: the
// user's idle time comes from the desktop's idle monitor (a stand-in on a
// session bus of the test's own, on an X server without the screen-saver
// extension, as GNOME's XWayland is), the global shortcuts are marked
// unavailable with the reason, and without any X server the program ends
// with a sentence instead of an abort.
// Needs a display (scripts/test-app.sh starts Xvfb).

import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { binary, connect, evaluate, homeEnvironment, invokeResult, launch, makeHome, removeHome, root, stop, waitForBridge, waitForTarget, waitUntil } from "./launch.mjs";

const standin = path.join(root, "build/nilora-idle-monitor-standin");
const WAYLAND_TEXT = "Unavailable in a Wayland session: these keys reach Nilo only while the active window is an X11 app.";

// A program's first line of standard output.
function firstLine(child) {
  return new Promise((resolve, reject) => {
    let text = "";
    child.stdout.on("data", (d) => {
      text += d;
      const end = text.indexOf("\n");
      if (end >= 0) resolve(text.slice(0, end));
    });
    child.on("exit", () => reject(new Error(`${child.spawnfile} ended before its first line`)));
  });
}

function ended(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => child.on("exit", resolve));
}

describe("without an X server", () => {
  test("WAYLAND_DISPLAY alone: a sentence and status 1, no abort", async (t) => {
    const home = makeHome();
    t.after(() => removeHome(home));
    const env = { ...process.env, ...homeEnvironment(home), WAYLAND_DISPLAY: "wayland-nilora-test", XDG_SESSION_TYPE: "wayland" };
    delete env.DISPLAY;
    delete env.QT_QPA_PLATFORM;
    const child = spawn(binary, [], { env, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    child.stdout.on("data", (d) => (output += d));
    child.stderr.on("data", (d) => (output += d));
    const [code, signal] = await new Promise((resolve) => child.on("exit", (c, s) => resolve([c, s])));
    assert.equal(signal, null, output);
    assert.equal(code, 1, output);
    assert.match(output, /Nilora needs an X server to stand Nilo on your screen, and this Wayland session has none/);
  });
});

describe("in a Wayland session beside XWayland", () => {
  let home, dir, bus, monitor, app, pet, idleFile, xvfb, display;

  before(async () => {
    assert.ok(fs.existsSync(standin), `${standin} is missing: build first (scripts/build.sh)`);
    home = makeHome();
    dir = fs.mkdtempSync(path.join(home.dir, "bus-"));
    idleFile = path.join(dir, "idle-ms");
    fs.writeFileSync(idleFile, "0\n");
    // An X server of its own without the screen-saver extension, as XWayland under GNOME.
    xvfb = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-extension", "MIT-SCREEN-SAVER"], {
      stdio: ["ignore", "pipe", "ignore"],
    });
    display = `:${(await firstLine(xvfb)).trim()}`;
    bus = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "ignore"] });
    const address = (await firstLine(bus)).trim();
    monitor = spawn(standin, [idleFile], { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address }, stdio: ["ignore", "pipe", "ignore"] });
    assert.equal(await firstLine(monitor), "ready");
    const port = await (await import("./launch.mjs")).freePort();
    app = launch(home, port, {
      DISPLAY: display,
      XDG_SESSION_TYPE: "wayland",
      WAYLAND_DISPLAY: "wayland-nilora-test",
      DBUS_SESSION_BUS_ADDRESS: address,
    });
    app.port = port;
    pet = await connect(port, await waitForTarget(port, "nilo://app/pet.html", app));
    await waitForBridge(pet);
  });

  after(async () => {
    await pet?.close().catch(() => {});
    if (app) await stop(app);
    for (const child of [monitor, bus, xvfb]) {
      if (!child) continue;
      child.kill("SIGTERM");
      await ended(child);
    }
    if (home) removeHome(home);
  });

  test("the windows carry the program's name and Nilo's face, and nothing is written outside the data folder", async () => {
    const env = { ...process.env, DISPLAY: display };
    // The page can answer before its window is made, and the face comes once
    // start-up has decoded it: the windows are looked at until they carry both.
    const ask = (args) => {
      try {
        return execFileSync(args[0], args.slice(1), { env, encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
      } catch {
        return "";
      }
    };
    await waitUntil(() => {
      const windows = ask(["xdotool", "search", "--pid", String(app.pid)]).split("\n").filter(Boolean);
      if (windows.length === 0) return "no window of the program yet";
      for (const id of windows) {
        const name = ask(["xprop", "-id", id, "WM_CLASS"]).trim();
        if (name !== 'WM_CLASS(STRING) = "nilora", "Nilora"') return `${id}: ${name}`;
        const icon = ask(["xprop", "-id", id, "-len", "1000000", "_NET_WM_ICON"]);
        if (!/Icon \(16 x 16\)/.test(icon) || !/Icon \(64 x 64\)/.test(icon)) return `${id}: no 16 and 64 pixel faces`;
      }
      return true;
    }, 60000, 200);
    assert.deepEqual(fs.readdirSync(home.data), ["com.tarnwell.app"]);
  });

  test("the Keyboard shortcuts page marks every shortcut unavailable and says why", async () => {
    await waitUntil(async () => (await invokeResult(pet, "shortcuts_limit")).ok === "wayland", 60000);
    assert.deepEqual((await invokeResult(pet, "shortcuts_unavailable")).ok?.sort(), ["general", "notes", "projects", "quickAdd", "sticky", "tasks", "today"]);
    assert.deepEqual(await invokeResult(pet, "settings_open"), { ok: null });
    const page = await connect(app.port, await waitForTarget(app.port, "nilo://app/settings.html", app));
    try {
      await waitForBridge(page);
      await evaluate(page, `location.hash = "shortcuts", true`);
      const read = `JSON.stringify(Array.from(document.querySelectorAll(".setting-description")).map((d) => d.textContent))`;
      await waitUntil(async () => (await evaluate(page, read)) === JSON.stringify(Array(7).fill(WAYLAND_TEXT)), 60000);
    } finally {
      await page.close().catch(() => {});
    }
  });

  test("the desktop's idle time past 300 s counts the user away and Nilo sleeps; present again when it drops", async () => {
    // Each round wakes the scheduler (quiet mode set to what it is), so its
    // pass reads the idle time now rather than within its next minute.
    const awayIs = async (away) => {
      await invokeResult(pet, "dnd_set", { on: false });
      return (await invokeResult(pet, "pet_state")).ok?.away === away;
    };
    assert.ok(await awayIs(false));
    fs.writeFileSync(idleFile, "400000\n");
    await waitUntil(() => awayIs(true), 60000, 500);
    fs.writeFileSync(idleFile, "1000\n");
    await waitUntil(() => awayIs(false), 60000, 500);
    assert.doesNotMatch(app.output, /tells no idle time/);
  });

  test("with no idle monitor left the user counts as present, said once on standard error", async () => {
    monitor.kill("SIGTERM");
    await ended(monitor);
    const told = () => app.output.split("user presence: this desktop tells no idle time").length - 1;
    await waitUntil(async () => {
      await invokeResult(pet, "dnd_set", { on: false });
      return told() === 1;
    }, 60000, 500);
    for (let i = 0; i < 3; i++) {
      await invokeResult(pet, "dnd_set", { on: false });
      assert.equal((await invokeResult(pet, "pet_state")).ok?.away, false);
    }
    assert.equal(told(), 1, app.output);
  });
});
