// The program on two monitors of one X screen, as a laptop with a second
// display has them: a 1920x1080 primary with a panel along its bottom and a
// 1920x1200 monitor to its right, at scale 2, on a screen of 3840x1200 under
// openbox (which publishes one work area for the whole screen, cut by the
// panel). Each monitor has its own floor: the robot stands on the right one
// at start, after the monitor without the panel is unplugged and plugged
// back, after a drag to the other monitor and after a walk to the edge the
// two share, and after a restart and a hide and show there; a sticky note
// dragged to the monitor at scale 2 keeps its size in the page's units.
// Starts an X server of its own (RandR monitors on one screen, which the
// server keeps only with -noreset) and openbox on it. By hand it runs under
// the other window managers too (NILORA_WM): kwin keeps a window's own moves
// inside the one work area it publishes for the whole screen, which the
// robot's fall onto the second monitor's floor reaches below, and moves a
// window it maps there up into that area.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  connect,
  evaluate,
  finishOnboarding,
  invokeResult,
  launchOnPet,
  makeHome,
  removeHome,
  root,
  startX,
  stop,
  waitForBridge,
  waitForTarget,
  waitUntil,
} from "./launch.mjs";
import { windowInfo, windowsOfProcess } from "./x11.mjs";
import { XClient } from "./x11_client.mjs";

const STICKY = "nilo://app/sticky.html#";
const PRIMARY = { x: 0, y: 0, width: 1920, height: 1080 };
const SECOND = { x: 1920, y: 0, width: 1920, height: 1200 };
// The panel along the primary's bottom: 1050-1080.
const PANEL = 30;
// The floors: 2 px above the bottom of each monitor's work area.
const PRIMARY_FLOOR = PRIMARY.height - PANEL - 2;
const SECOND_FLOOR = SECOND.height - 2;

const atoms = (...values) => {
  const b = Buffer.alloc(values.length * 4);
  values.forEach((v, i) => b.writeUInt32LE(v, i * 4));
  return b;
};

async function call(client, command, args = {}) {
  const r = await invokeResult(client, command, args);
  if ("error" in r) throw new Error(`${command}: ${r.error}`);
  return r.ok;
}

function geometry(id) {
  const info = windowInfo(id);
  if (!info) throw new Error(`window ${id} is gone`);
  const n = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
  return { x: n("Absolute upper-left X"), y: n("Absolute upper-left Y"), width: n("Width"), height: n("Height") };
}

const xrandr = (...args) => execFileSync("xrandr", args, { stdio: ["ignore", "pipe", "pipe"], encoding: "utf8" });
const monitorSpec = (m) => `${m.width}/${Math.round(m.width / 3.78)}x${m.height}/${Math.round(m.height / 3.78)}+${m.x}+${m.y}`;
const plugSecond = () => xrandr("--setmonitor", "SECOND", monitorSpec(SECOND), "none");
const unplugSecond = () => xrandr("--delmonitor", "SECOND");

describe("on two monitors with a panel on the primary", () => {
  let server, session, home, app, port, pet, petId, x;
  const pages = [];

  // The robot's feet (its window's bottom) on `floor`, the window on `monitor`.
  const standsOn = (when, monitor, floor) => () => {
    const g = geometry(petId);
    const centre = g.x + g.width / 2;
    return (
      (Math.abs(g.y + g.height - floor) <= 1 && centre >= monitor.x && centre < monitor.x + monitor.width) ||
      `${when}: the pet at ${g.x},${g.y} ${g.width}x${g.height} (bottom ${g.y + g.height}), the floor at ${floor} from x ${monitor.x}`
    );
  };

  // The user drags the robot up to (x, 300) and lets it go: it drops onto
  // the floor of the monitor it was let go over.
  const dragTo = async (x, monitor, floor) => {
    await call(pet, "pet_motion_stop", { settle: false });
    execFileSync("xdotool", ["windowmove", String(petId), String(x), "300"]);
    await waitUntil(() => geometry(petId).x === x);
    await call(pet, "pet_settle");
    await waitUntil(standsOn(`let go at x ${x}`, monitor, floor), 5000);
  };

  before(async () => {
    // An X server of its own: one screen split into two RandR monitors,
    // which last only while the server does not reset (as it does when its
    // last client leaves).
    let display;
    ({ server, display } = await startX("3840x1200", ["-noreset"]));
    // The test's own display is the whole desktop of what it starts.
    process.env.DISPLAY = display;
    delete process.env.WAYLAND_DISPLAY;
    delete process.env.XDG_SESSION_TYPE;
    xrandr("--setmonitor", "*PRIMARY", monitorSpec(PRIMARY), "screen");
    plugSecond();
    session = fs.mkdtempSync(path.join(os.tmpdir(), "nilora-monitors-"));
    // openbox, or the window manager NILORA_WM names for a run by hand.
    execFileSync(path.join(root, "scripts/desktop-session.sh"), ["start", session, process.env.NILORA_WM ?? "openbox"], {
      stdio: "inherit",
    });
    x = await XClient.open();
    const panel = await x.createWindow({ x: 0, y: PRIMARY.height - PANEL, width: PRIMARY.width, height: PANEL, title: "a panel" });
    await x.setProperty(panel, "_NET_WM_WINDOW_TYPE", "ATOM", 32, atoms(await x.internAtom("_NET_WM_WINDOW_TYPE_DOCK")));
    // Struts count from the screen's edges: the room below the panel's top.
    const bottom = SECOND.height - (PRIMARY.height - PANEL);
    const strut = [0, 0, 0, bottom, 0, 0, 0, 0, 0, 0, 0, PRIMARY.width - 1];
    await x.setProperty(panel, "_NET_WM_STRUT_PARTIAL", "CARDINAL", 32, atoms(...strut));
    await x.setProperty(panel, "_NET_WM_STRUT", "CARDINAL", 32, atoms(...strut.slice(0, 4)));
    // Its place is its own (USPosition, PPosition), as a panel's is: kwin
    // places a window without them itself, in the middle of the screen.
    const hints = [1 | 4, 0, PRIMARY.height - PANEL, PRIMARY.width, PANEL, ...Array(13).fill(0)];
    await x.setProperty(panel, "WM_NORMAL_HINTS", "WM_SIZE_HINTS", 32, atoms(...hints));
    await x.mapWindow(panel);
    // The window manager has taken the panel's room into its work area.
    await waitUntil(() => {
      const area = execFileSync("xprop", ["-root", "_NET_WORKAREA"], { encoding: "utf8" }).split("=")[1]?.split(",").map(Number);
      return Boolean(area && area[3] < SECOND.height);
    });
    // The second monitor at scale 2, as Qt takes it for each monitor by name.
    process.env.QT_SCREEN_SCALE_FACTORS = "PRIMARY=1;SECOND=2";
    home = makeHome();
    ({ port, app, pet } = await launchOnPet(home));
    await finishOnboarding(pet);
    await waitUntil(() => windowsOfProcess(app.pid, "Nilo").length === 1);
    petId = windowsOfProcess(app.pid, "Nilo")[0].id;
  });

  after(async () => {
    x?.close();
    for (const c of pages) await c.close().catch(() => {});
    await pet?.close().catch(() => {});
    if (app) await stop(app);
    if (home) removeHome(home);
    if (session) {
      try {
        execFileSync(path.join(root, "scripts/desktop-session.sh"), ["stop", session], { stdio: "inherit" });
      } finally {
        fs.rmSync(session, { recursive: true, force: true });
      }
    }
    if (server) {
      server.kill();
      await server.exited;
    }
  });

  test("the robot stands on the primary's floor above the panel at start", async () => {
    await waitUntil(standsOn("at start", PRIMARY, PRIMARY_FLOOR), 5000);
  });

  test("dragged to the other monitor, the robot drops onto that monitor's floor", async () => {
    await dragTo(SECOND.x + 600, SECOND, SECOND_FLOOR);
  });

  test("after the monitor without the panel is unplugged and plugged back, the robot is on a floor of its own", async () => {
    unplugSecond();
    // On the primary, above the panel. openbox, left with one monitor of
    // the screen, reads the panel's strut from that monitor's bottom (it
    // publishes a work area of 1920x930) and keeps the window a few pixels
    // above where the program puts it.
    await waitUntil(() => {
      const g = geometry(petId);
      const bottom = g.y + g.height;
      return (g.x >= 0 && g.x + g.width <= PRIMARY.width && bottom <= PRIMARY_FLOOR && bottom >= PRIMARY_FLOOR - 10) ||
        `unplugged: the pet at ${g.x},${g.y} ${g.width}x${g.height} (bottom ${bottom})`;
    }, 5000);
    plugSecond();
    await waitUntil(() => xrandr("--listmonitors").includes("SECOND"));
    await waitUntil(standsOn("plugged back", PRIMARY, PRIMARY_FLOOR), 5000);
    // Taken to the second monitor, it finds that monitor's own floor.
    await dragTo(SECOND.x + 900, SECOND, SECOND_FLOOR);
  });

  test("a walk to the edge the monitors share ends on the floor", async () => {
    // As the page plans its walks: to the edge of the monitor the robot is
    // on, as far as pet_bounds says there is room. Each walk ends on the
    // floor and stays there; the robot goes over to the other monitor in
    // between.
    const walkToSharedEdge = async (when) => {
      const start = geometry(petId);
      const onSecond = start.x + start.width / 2 >= SECOND.x;
      const room = await call(pet, "pet_bounds", { robotSize: 96, edgeMode: false });
      const dx = onSecond ? -room.left : room.right;
      const scale = start.width / 280;
      const endX = start.x + Math.round(dx * scale);
      const floor = onSecond ? SECOND_FLOOR : PRIMARY_FLOOR;
      const ended = () => {
        const g = geometry(petId);
        return (Math.abs(g.x - endX) <= 1 && Math.abs(g.y + g.height - floor) <= 1) ||
          `${when}: the pet at ${g.x},${g.y} ${g.width}x${g.height} (bottom ${g.y + g.height}), the walk's end at x ${endX}, the floor at ${floor}`;
      };
      // A movement the page's own plans cut short is walked again from
      // where it stopped. The rest of the way is the program's own: the X
      // server's geometry lags behind the moves openbox has yet to carry out.
      await waitUntil(async () => {
        const token = await call(pet, "pet_motion_stop", { settle: false });
        const here = await call(pet, "pet_bounds", { robotSize: 96, edgeMode: false });
        const rest = onSecond ? -here.left : here.right;
        if (Math.abs(rest) < 0.5) return true;
        const ms = Math.max(100, Math.round(Math.abs(rest) * 4));
        return (await call(pet, "pet_motion", { token, dx: rest, lift: 0, ms, ease: "linear", robotSize: 96, edgeMode: false })) === true;
      }, 20_000);
      await waitUntil(ended, 5000);
      const bounds = await call(pet, "pet_bounds", { robotSize: 96, edgeMode: false });
      assert.equal(bounds.lift, 0, `${when}: ${JSON.stringify(bounds)}`);
      // It stays there: a settle finds it on the floor.
      await call(pet, "pet_settle");
      assert.equal(ended(), true);
    };
    await dragTo(SECOND.x + 700, SECOND, SECOND_FLOOR);
    await walkToSharedEdge("from the second monitor");
    await dragTo(900, PRIMARY, PRIMARY_FLOOR);
    await walkToSharedEdge("from the primary");
  });

  test("a sticky note dragged to the monitor at scale 2 keeps its size in the page's units", async () => {
    const note = await call(pet, "note_sticky_new");
    const client = await connect(port, await waitForTarget(port, STICKY + note.id, app));
    pages.push(client);
    await waitForBridge(client);
    const inner = () => evaluate(client, "JSON.stringify([innerWidth, innerHeight, devicePixelRatio])");
    await waitUntil(async () => (await inner()) === "[260,240,1]" || (await inner()));
    const [win] = windowsOfProcess(app.pid, "Nilo sticky note");
    execFileSync("xdotool", ["windowmove", String(win.id), String(SECOND.x + 400), "300"]);
    // Its pixels doubled: the page sees the size it had.
    await waitUntil(async () => (await inner()) === "[260,240,2]" || (await inner()), 5000);
    await waitUntil(() => {
      const g = geometry(win.id);
      return (g.width === 520 && g.height === 480) || `the note's window ${g.width}x${g.height}`;
    }, 5000);
    // And back on the primary, the size it had there.
    execFileSync("xdotool", ["windowmove", String(win.id), "400", "300"]);
    await waitUntil(async () => (await inner()) === "[260,240,1]" || (await inner()), 5000);
  });

  test("after a restart the robot stands on the floor of the monitor it was left on", async () => {
    await dragTo(SECOND.x + 500, SECOND, SECOND_FLOOR);
    // The program saves the place as it ends. Made on the primary, the
    // window is twice as large on the second monitor at scale 2.
    await pet.close();
    await stop(app);
    ({ port, app, pet } = await launchOnPet(home));
    await waitUntil(() => windowsOfProcess(app.pid, "Nilo").length === 1);
    petId = windowsOfProcess(app.pid, "Nilo")[0].id;
    await waitUntil(standsOn("after a restart", SECOND, SECOND_FLOOR), 5000);
  });

  test("hidden and shown again on the monitor without the panel, the robot stands on that monitor's floor", async () => {
    // Shown at the size it had, low on a monitor that reaches below the
    // work area the window manager publishes for the whole screen.
    await waitUntil(standsOn("before the hide", SECOND, SECOND_FLOOR), 5000);
    const viewable = () => /Map State: IsViewable/.test(windowInfo(petId) ?? "");
    // The page shows the window itself once it has read the settings, which
    // after the restart above can come after a hide: hidden until it stays so.
    await waitUntil(async () => {
      if (viewable()) await call(pet, "pet_hide");
      return !viewable();
    });
    await call(pet, "pet_show");
    await waitUntil(viewable);
    await waitUntil(standsOn("shown again", SECOND, SECOND_FLOOR), 5000);
  });
});
