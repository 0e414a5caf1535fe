// The program in a Wayland session, as GNOME runs it through XWayland: the
// user's idle time comes from the desktop's idle monitor (a stand-in on a
// session bus of the test's own, on an X server without the screen-saver
// extension, as GNOME's XWayland is), the global shortcuts are marked
// unavailable with the reason, and without any X server the program ends
// with a sentence instead of an abort; beside one it runs there, whatever
// platform QT_QPA_PLATFORM names. As KDE Plasma runs it: the idle time comes
// from the compositor's idle notices (a stand-in compositor of the test's
// own). A session bus that never answers holds neither the program's start
// nor its end.
// Needs a display (scripts/test-app.sh starts Xvfb).

import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { binary, connect, evaluate, homeEnvironment, invokeResult, launch, makeHome, removeHome, root, stop, waitForBridge, waitForTarget, waitUntil } from "./launch.mjs";

const standin = path.join(root, "build/nilora-idle-monitor-standin");
const compositorStandin = path.join(root, "build/nilora-wayland-idle-standin");
// Nilo wakes this soon after the user's first input following an absence.
const BACK_WITHIN_MS = 2000;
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

// Sends SIGTERM and answers the exit status once the program has ended,
// which must be within 2 s.
async function sigtermEndsWithin2s(t, app) {
  const asked = Date.now();
  app.kill("SIGTERM");
  const status = await Promise.race([app.exited, new Promise((r) => setTimeout(r, 10000, null))]);
  const took = Date.now() - asked;
  t.diagnostic(`ended ${took} ms after SIGTERM`);
  assert.ok(status, `still running ${took} ms after SIGTERM`);
  assert.ok(took <= 2000, `ended ${took} ms after SIGTERM`);
  return status;
}

// A display number no X server listens on.
function deadDisplay() {
  for (let n = 900; n < 1000; n++) {
    if (!fs.existsSync(`/tmp/.X11-unix/X${n}`) && !fs.existsSync(`/tmp/.X${n}-lock`)) return `:${n}`;
  }
  throw new Error("no free display number");
}

// An X server of its own without the screen-saver extension, as XWayland is.
async function xwayland() {
  const server = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-extension", "MIT-SCREEN-SAVER"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  return { server, display: `:${(await firstLine(server)).trim()}` };
}

// Away after the absence the test makes (each round wakes the scheduler, so
// its pass reads the idle time now rather than within its next minute); then
// back, with no other wake than the input itself, within BACK_WITHIN_MS.
async function awayThenBack(t, pet, makeAbsence, makeInput) {
  const away = async () => (await invokeResult(pet, "pet_state")).ok?.away;
  assert.equal(await away(), false);
  makeAbsence();
  await waitUntil(async () => {
    await invokeResult(pet, "dnd_set", { on: false });
    return (await away()) === true;
  }, 60000, 500);
  makeInput();
  const input = Date.now();
  await waitUntil(async () => (await away()) === false, 60000, 20);
  const took = Date.now() - input;
  t.diagnostic(`away false ${took} ms after the input`);
  assert.ok(took <= BACK_WITHIN_MS, `away false ${took} ms after the input`);
}

describe("without an X server", () => {
  const cases = [
    {
      name: "WAYLAND_DISPLAY alone",
      env: { WAYLAND_DISPLAY: "wayland-nilora-test", XDG_SESSION_TYPE: "wayland" },
      says: /Nilora needs an X server to stand Nilo on your screen, and this Wayland session has none/,
    },
    { name: "a DISPLAY no server answers at", env: { DISPLAY: deadDisplay() }, says: /Nilora needs an X server to show Nilo, and none answers at DISPLAY :9\d\d/ },
    { name: "xcb asked for without DISPLAY", env: { QT_QPA_PLATFORM: "xcb" }, says: /Nilora needs an X server to show Nilo \(DISPLAY is not set\)/ },
    // Some Wayland sessions name their platform for every program.
    {
      name: "QT_QPA_PLATFORM=wayland in a Wayland session",
      env: { QT_QPA_PLATFORM: "wayland", WAYLAND_DISPLAY: "wayland-nilora-test", XDG_SESSION_TYPE: "wayland" },
      says: /Nilora needs an X server to stand Nilo on your screen, and this Wayland session has none/,
    },
    { name: "QT_QPA_PLATFORM=wayland-egl", env: { QT_QPA_PLATFORM: "wayland-egl" }, says: /Nilora needs an X server to show Nilo \(DISPLAY is not set\)/ },
    { name: "QT_QPA_PLATFORM=wayland;xcb", env: { QT_QPA_PLATFORM: "wayland;xcb" }, says: /Nilora needs an X server to show Nilo \(DISPLAY is not set\)/ },
    {
      name: "QT_QPA_PLATFORM=wayland and a DISPLAY no server answers at",
      env: { QT_QPA_PLATFORM: "wayland", DISPLAY: deadDisplay() },
      says: /Nilora needs an X server to show Nilo, and none answers at DISPLAY :9\d\d/,
    },
  ];
  for (const c of cases) {
    test(`${c.name}: a sentence and status 1, no abort`, async (t) => {
      const home = makeHome();
      t.after(() => removeHome(home));
      const env = { ...process.env, ...homeEnvironment(home) };
      delete env.DISPLAY;
      delete env.QT_QPA_PLATFORM;
      delete env.WAYLAND_DISPLAY;
      Object.assign(env, c.env);
      const child = spawn(binary, [], { env, stdio: ["ignore", "pipe", "pipe"] });
      let output = "";
      child.stdout.on("data", (d) => (output += d));
      child.stderr.on("data", (d) => (output += d));
      const [code, signal] = await new Promise((resolve) => child.on("exit", (c, s) => resolve([c, s])));
      assert.equal(signal, null, output);
      assert.equal(code, 1, output);
      assert.match(output, c.says);
    });
  }
});

// A Wayland session that names its platform for every program, beside
// XWayland: the program runs on the X server all the same.
describe("QT_QPA_PLATFORM naming Wayland beside an X server", () => {
  for (const platform of ["wayland", "wayland-egl"]) {
    test(`${platform}: Nilo shows on the X server, and the program ends cleanly`, async () => {
      const home = makeHome();
      const x = await xwayland();
      let app, pet;
      try {
        const port = await (await import("./launch.mjs")).freePort();
        app = launch(home, port, { DISPLAY: x.display, XDG_SESSION_TYPE: "wayland", WAYLAND_DISPLAY: "wayland-nilora-test", QT_QPA_PLATFORM: platform });
        pet = await connect(port, await waitForTarget(port, "nilo://app/pet.html", app));
        await waitForBridge(pet);
        const env = { ...process.env, DISPLAY: x.display };
        await waitUntil(() => {
          try {
            return execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(app.pid)], { env, encoding: "utf8" }).trim() !== "";
          } catch {
            return "no window of the program shown on the X server";
          }
        }, 60000, 200);
        await pet.close();
        pet = null;
        const status = await stop(app);
        assert.deepEqual(status, { code: 0, signal: null }, app.output);
      } finally {
        await pet?.close().catch(() => {});
        if (app) await stop(app);
        x.server.kill("SIGTERM");
        await ended(x.server);
        removeHome(home);
      }
    });
  }
});

describe("in a Wayland session beside XWayland", () => {
  let home, dir, bus, monitor, app, pet, idleFile, xvfb, display;

  before(async () => {
    assert.ok(fs.existsSync(standin), `${standin} is missing: build first (scripts/build.sh)`);
    home = makeHome();
    dir = fs.mkdtempSync(path.join(home.dir, "bus-"));
    idleFile = path.join(dir, "idle-ms");
    fs.writeFileSync(idleFile, "0\n");
    ({ server: xvfb, display } = await xwayland());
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

  test("the desktop's idle time past 300 s counts the user away and Nilo sleeps; awake again at the first input", async (t) => {
    await awayThenBack(
      t,
      pet,
      () => fs.writeFileSync(idleFile, "400000\n"),
      () => fs.writeFileSync(idleFile, "1000\n"),
    );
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

describe("in a Wayland session whose compositor sends idle notices, as KDE Plasma's does", () => {
  for (const protocol of ["ext_idle_notifier_v1", "org_kde_kwin_idle"]) {
    test(`${protocol}: away after the away time, awake again at the first input`, async (t) => {
      assert.ok(fs.existsSync(compositorStandin), `${compositorStandin} is missing: build first (scripts/build.sh)`);
      const home = makeHome();
      const x = await xwayland();
      const compositor = spawn(compositorStandin, protocol === "org_kde_kwin_idle" ? ["--kde"] : [], {
        env: { ...process.env, XDG_RUNTIME_DIR: home.runtime },
        stdio: ["pipe", "pipe", "ignore"],
      });
      let app, pet;
      try {
        const socket = (await firstLine(compositor)).trim();
        const port = await (await import("./launch.mjs")).freePort();
        // No session bus: only the compositor tells the idle time.
        app = launch(home, port, { DISPLAY: x.display, XDG_SESSION_TYPE: "wayland", WAYLAND_DISPLAY: socket, DBUS_SESSION_BUS_ADDRESS: "" });
        pet = await connect(port, await waitForTarget(port, "nilo://app/pet.html", app));
        await waitForBridge(pet);
        await awayThenBack(
          t,
          pet,
          () => compositor.stdin.write("idle 400000\n"),
          () => compositor.stdin.write("idle 0\n"),
        );
        assert.doesNotMatch(app.output, /tells no idle time/);
      } finally {
        await pet?.close().catch(() => {});
        if (app) await stop(app);
        compositor.stdin.end();
        for (const child of [compositor, x.server]) {
          child.kill("SIGTERM");
          await ended(child);
        }
        removeHome(home);
      }
    });
  }
});

describe("a session bus that stops answering", () => {
  test("the program still ends within 2 s of being asked to", async (t) => {
    // A bus in front of a real one: it carries every connection until the
    // program is up, then drops them and takes new ones without a word, so
    // the program's idle reader reconnects to a bus that never answers.
    const home = makeHome();
    const x = await xwayland();
    const daemon = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "ignore"] });
    const real = (await firstLine(daemon)).trim().match(/unix:(?:path|abstract)=([^,]+)/);
    const carried = [];
    const held = [];
    let silent = false;
    const bus = net.createServer((c) => {
      if (silent) return held.push(c);
      const upstream = real[0].startsWith("unix:abstract=") ? net.connect("\0" + real[1]) : net.connect(real[1]);
      c.pipe(upstream).pipe(c);
      c.on("error", () => upstream.destroy());
      upstream.on("error", () => c.destroy());
      carried.push(c, upstream);
    });
    const busPath = path.join(home.runtime, "bus-front");
    await new Promise((resolve) => bus.listen(busPath, resolve));
    let app, pet;
    try {
      const port = await (await import("./launch.mjs")).freePort();
      app = launch(home, port, { DISPLAY: x.display, XDG_SESSION_TYPE: "wayland", WAYLAND_DISPLAY: "wayland-nilora-test", DBUS_SESSION_BUS_ADDRESS: `unix:path=${busPath}` });
      pet = await connect(port, await waitForTarget(port, "nilo://app/pet.html", app));
      await waitForBridge(pet);
      await waitUntil(async () => {
        await invokeResult(pet, "dnd_set", { on: false });
        return carried.length >= 4;  // the program's own and the idle reader's
      }, 60000, 200);
      silent = true;
      for (const c of carried) c.destroy();
      await waitUntil(() => held.length > 0, 60000);
      const status = await sigtermEndsWithin2s(t, app);
      assert.equal(status.signal, null, app.output);
    } finally {
      await pet?.close().catch(() => {});
      if (app) await stop(app);
      for (const c of held) c.destroy();
      bus.close();
      for (const child of [daemon, x.server]) {
        child.kill("SIGTERM");
        await ended(child);
      }
      removeHome(home);
    }
  });
});

describe("a session bus that takes connections and never answers", () => {
  test("Nilo shows within 5 s, the program says once that it starts without the bus, and ends within 2 s of SIGTERM", async (t) => {
    assert.ok(process.env.DISPLAY, "this test needs a display: run it through scripts/test-app.sh");
    const home = makeHome();
    const held = [];
    const bus = net.createServer((c) => held.push(c));
    const busPath = path.join(home.runtime, "silent-bus");
    await new Promise((resolve) => bus.listen(busPath, resolve));
    let app, pet;
    try {
      const port = await (await import("./launch.mjs")).freePort();
      const launched = Date.now();
      app = launch(home, port, { DBUS_SESSION_BUS_ADDRESS: `unix:path=${busPath}` });
      await waitUntil(() => {
        if (app.exitStatus) return `ended: ${JSON.stringify(app.exitStatus)}`;
        try {
          return execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(app.pid)], { encoding: "utf8" }).trim() !== "";
        } catch {
          return "no window of the program shown";
        }
      }, 60000, 50);
      const shown = Date.now() - launched;
      t.diagnostic(`Nilo shown ${shown} ms after the launch`);
      assert.ok(held.length > 0, "the program never asked the bus");
      assert.ok(shown <= 5000, `Nilo shown ${shown} ms after the launch`);
      pet = await connect(port, await waitForTarget(port, "nilo://app/pet.html", app));
      await waitForBridge(pet);
      const said = () => app.output.split("session bus: no answer at unix:path=").length - 1;
      assert.equal(said(), 1, app.output);
      await pet.close();
      pet = null;
      assert.deepEqual(await sigtermEndsWithin2s(t, app), { code: 0, signal: null }, app.output);
      assert.equal(said(), 1, app.output);
    } finally {
      await pet?.close().catch(() => {});
      if (app) await stop(app);
      for (const c of held) c.destroy();
      bus.close();
      removeHome(home);
    }
  });
});
