// The windows on a 1366x768 screen at large display scaling, on an X server
// and a window manager of their own. At 150 %, with the pet's quick menu
// open, on its focus page, on the reminders panel and back to the robot
// alone, the pet window lies wholly on the screen and the open part's header,
// with its buttons, is in view: the page fits the window's height to what it
// shows, so each of these changes the window's size and place. At 200 %, the
// workspace window, title bar and all, fits the work area, and so does the
// least size it asks of the window manager.
// Needs a built program, Xvfb and openbox: node --test web/e2e/pet-scale-desktop.e2e.mjs
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL("../../", import.meta.url));
const launcher = path.join(root, "tests/app/launch.mjs");
const SCREEN = { width: 1366, height: 768 };

const missing = !fs.existsSync(launcher)
  ? "the desktop test launcher is not in this tree"
  : !fs.existsSync(path.join(root, "build/src/app/nilora"))
    ? "the program is not built"
    : null;

describe("the windows at large display scaling on a 1366x768 screen", { skip: missing ?? false }, () => {
  let app;
  let x;
  let dir;
  let env;
  let home;
  let child;
  let pet;
  let scale;

  const run = (command, args) => execFileSync(command, args, { encoding: "utf8", env });

  // The pet's X window: named "Nilo", of the program's process.
  const petWindow = () => {
    const tree = run("xwininfo", ["-root", "-tree"]);
    for (const m of tree.matchAll(/^\s+(0x[0-9a-f]+) "Nilo": /gm)) {
      if (run("xprop", ["-id", m[1], "_NET_WM_PID"]).includes(`= ${child.pid}\n`)) return m[1];
    }
    return null;
  };
  const geometry = (id) => {
    const info = run("xwininfo", ["-id", id]);
    const n = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
    return { x: n("Absolute upper-left X"), y: n("Absolute upper-left Y"), width: n("Width"), height: n("Height") };
  };

  // Where the window and the open part's header are, and whether the window
  // is fitted to the page's column: the page asks the native side for the
  // column's height and 8 px more whenever the column changes, and the X
  // server has the window at that height once the answer is applied.
  const look = async (header) => {
    const id = petWindow();
    if (!id) return { fitted: false, why: "no pet window" };
    const page = await app.evaluate(
      pet,
      `(() => {
        const head = document.querySelector(${JSON.stringify(header)});
        const column = document.querySelector(".pet-column");
        if (!head || !column) return null;
        const box = (el) => { const r = el.getBoundingClientRect(); return { top: Math.round(r.top), bottom: Math.round(r.bottom) }; };
        return { height: innerHeight, column: Math.ceil(column.getBoundingClientRect().height), head: box(head), buttons: [...head.querySelectorAll("button")].map(box) };
      })()`,
    );
    const window = geometry(id);
    // Within a pixel: the height asked is whole points, the window's whole pixels.
    const fitted = page !== null && Math.abs(page.height - (page.column + 8)) <= 1 && Math.abs(window.height - page.height * scale) <= scale;
    return { fitted, window, page };
  };
  const inView = ({ window, page }) => {
    const onScreen = window.x >= 0 && window.y >= 0 && window.x + window.width <= SCREEN.width && window.y + window.height <= SCREEN.height;
    const seen = (b) => b.top >= 0 && b.bottom <= page.height;
    return onScreen && seen(page.head) && page.buttons.every(seen);
  };

  // The window settles around the open part (fitted, and the same on two
  // looks in a row, as a user sees it once the page has refitted it); only
  // then is what it shows checked.
  const settlesInView = async (what, header) => {
    let before = null;
    let last;
    try {
      await app.waitUntil(async () => {
        last = await look(header);
        const settled = last.fitted && before !== null && JSON.stringify(last) === JSON.stringify(before);
        before = last;
        return settled;
      }, 60_000, 200);
    } catch {
      assert.fail(`${what}: the window never settled around it: ${JSON.stringify(last)}`);
    }
    assert.ok(inView(last), `${what}: not in view: ${JSON.stringify(last)}`);
  };

  const press = (expression) => app.evaluate(pet, `(() => { const b = ${expression}; b?.click(); return Boolean(b); })()`);
  const button = (scope, name) =>
    `[...document.querySelectorAll(${JSON.stringify(`${scope} button`)})].find((b) => (b.getAttribute("aria-label") ?? b.textContent).trim().startsWith(${JSON.stringify(name)}))`;
  // The program at a display scaling, on its own home, its pet page connected.
  const startApp = async (factor) => {
    scale = factor;
    home = app.makeHome();
    const port = await app.freePort();
    child = app.launch(home, port, { DISPLAY: x.display, QT_QPA_PLATFORM: "xcb", QT_SCALE_FACTOR: String(scale) });
    pet = await app.connect(port, await app.waitForTarget(port, "nilo://app/pet.html", child));
    await app.waitForBridge(pet);
    await app.finishOnboarding(pet);
  };
  const stopApp = async () => {
    await pet?.close().catch(() => undefined);
    if (child) await app.stop(child);
    if (home) app.removeHome(home);
    pet = child = home = undefined;
  };

  before(async () => {
    app = await import(launcher);
    dir = fs.mkdtempSync(path.join(os.tmpdir(), "nilora-scale-"));
    x = await app.startX(`${SCREEN.width}x${SCREEN.height}`);
    env = { ...process.env, DISPLAY: x.display };
    execFileSync(path.join(root, "scripts/desktop-session.sh"), ["start", dir, "openbox"], { env, cwd: root, stdio: "inherit" });
  });

  after(async () => {
    await stopApp();
    if (dir) {
      try {
        execFileSync(path.join(root, "scripts/desktop-session.sh"), ["stop", dir], { env, cwd: root, stdio: "inherit" });
      } finally {
        x?.server.kill();
        await x?.server.exited;
        fs.rmSync(dir, { recursive: true, force: true });
      }
    }
  });

  it("at 150 % keeps the pet window on the screen and each header in view through the menu, its focus page and the reminders panel", async () => {
    await startApp(1.5);
    await app.until(pet, `Boolean(document.querySelector(".pet-robot"))`, 20_000);
    await settlesInView("the robot alone", ".pet-robot");

    assert.ok(await press(`document.querySelector(".pet-robot")`));
    await app.until(pet, `Boolean(document.querySelector(".nilo-quick-menu .menu-day"))`, 20_000);
    // The pointer rests on the menu, so it does not close on its own meanwhile.
    await app.evaluate(pet, `document.querySelector(".nilo-quick-menu").dispatchEvent(new PointerEvent("pointerover", { bubbles: true })); true`);
    await settlesInView("the menu", ".nilo-quick-menu .menu-header");

    assert.ok(await press(button(".nilo-quick-menu", "Start focus session")), "the menu offers a focus session");
    await app.until(pet, `Boolean(document.querySelector(".nilo-quick-menu .menu-back"))`, 20_000);
    await settlesInView("the focus page", ".nilo-quick-menu .menu-header");

    assert.ok(await press(`document.querySelector(".nilo-quick-menu .menu-back")`), "the focus page has Back");
    await app.until(pet, `Boolean(document.querySelector(".nilo-quick-menu .menu-day"))`, 20_000);
    await settlesInView("the menu again", ".nilo-quick-menu .menu-header");

    assert.ok(await press(button(".nilo-quick-menu", "Reminders")), "the menu has the Reminders tile");
    await app.until(pet, `Boolean(document.querySelector(".pet-panel .panel-header"))`, 20_000);
    await settlesInView("the reminders panel", ".pet-panel .panel-header");

    assert.ok(await press(button(".pet-panel .panel-header", "Close list")), "the panel has its close button");
    await app.until(pet, `!document.querySelector(".pet-panel, .nilo-quick-menu")`, 20_000);
    await settlesInView("the robot alone again", ".pet-robot");
    await stopApp();
  });

  it("at 200 % fits the workspace window, title bar and all, on the work area", async () => {
    await startApp(2);
    await app.invoke(pet, "workspace_open", { page: "today" });
    // The workspace's X window (its title starts with Nilo and a dot), then
    // the window manager's frame around it.
    let id = null;
    await app.waitUntil(() => {
      const m = run("xwininfo", ["-root", "-tree"]).match(/^\s+(0x[0-9a-f]+) "Nilo [^"]+": /m);
      id = m?.[1] ?? null;
      return id !== null;
    }, 30_000);
    // The window manager's frame: the window's parent, once it has one.
    const frame = () => {
      const parent = run("xwininfo", ["-children", "-id", id]).match(/Parent window id: (0x[0-9a-f]+)/)[1];
      return parent === run("xwininfo", ["-root"]).match(/Window id: (0x[0-9a-f]+)/)[1] ? null : geometry(parent);
    };
    const inside = (r) => r.x >= 0 && r.y >= 0 && r.x + r.width <= SCREEN.width && r.y + r.height <= SCREEN.height;
    await app.waitUntil(() => {
      const client = geometry(id);
      const outer = frame();
      return (outer !== null && inside(client) && inside(outer)) || { client, outer };
    }, 30_000, 100);
    // The least size the window asks of the window manager fits the screen.
    const hints = run("xprop", ["-id", id, "WM_NORMAL_HINTS"]);
    const least = hints.match(/minimum size: (\d+) by (\d+)/);
    assert.ok(least, hints);
    assert.ok(Number(least[1]) <= SCREEN.width && Number(least[2]) <= SCREEN.height, hints);
    await stopApp();
  });
});
