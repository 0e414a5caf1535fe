// Sticky-note windows in the desktop program: the window manager's close
// (WM_DELETE_WINDOW) takes a note off the screen or drops an empty one, the
// page is asked to store its words first, an on-top change keeps the page,
// and sticky notes outlive a SIGTERM and come back at the next start as
// ordinary windows of the desk.
// Needs a display (scripts/test-app.sh starts Xvfb).

import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import {
  connect,
  evaluate,
  invokeResult,
  launchOnPet,
  makeHome,
  removeHome,
  sleep,
  stop,
  waitForBridge,
  waitForTarget,
  waitUntil,
} from "./launch.mjs";
import { listWindows, sendDeleteWindow, windowInfo, windowProps, windowsOfProcess } from "./x11.mjs";

const PET = "nilo://app/pet.html";
const STICKY = "nilo://app/sticky.html#";

const invoke = invokeResult;

const until = waitUntil;

async function targetGone(port, url) {
  const res = await fetch(`http://127.0.0.1:${port}/json/list`);
  return !(await res.json()).some((t) => t.type === "page" && t.url === url);
}

describe("sticky-note windows", () => {
  let home, port, app, pet;
  const pages = [];

  async function start() {
    ({ port, app, pet } = await launchOnPet(home));
  }

  // Opens the page of a sticky note and finds its X window by its place.
  async function page(id) {
    const client = await connect(port, await waitForTarget(port, STICKY + id, app));
    pages.push(client);
    await waitForBridge(client);
    await until(async () => (await evaluate(client, "document.visibilityState")) === "visible");
    // A window manager may still move the window it just mapped (and the
    // program put it back): the page's place and the X window's agree once
    // it has settled.
    let win;
    await until(async () => {
      const [x, y] = await evaluate(client, "[window.screenX, window.screenY]");
      win = listWindows().find((w) => w.title === "Nilo sticky note" && w.x === x && w.y === y);
      return !!win || `no X window at ${x},${y}: ${JSON.stringify(listWindows())}`;
    });
    return { client, xid: win.id };
  }

  before(async () => {
    assert.ok(process.env.DISPLAY, "these tests need a display: run them through scripts/test-app.sh");
    home = makeHome();
    await start();
  });

  after(async () => {
    for (const c of pages) await c.close().catch(() => {});
    await pet?.close().catch(() => {});
    if (app) await stop(app);
    if (home) removeHome(home);
  });

  test("the window manager's close drops an empty sticky note and takes a worded one off", async () => {
    const empty = (await invoke(pet, "note_sticky_new")).ok;
    const worded = (await invoke(pet, "note_sticky_new")).ok;
    await invoke(pet, "note_save", { id: worded.id, version: 1, input: { title: "", text: "milk" } });
    const a = await page(empty.id);
    const b = await page(worded.id);

    await sendDeleteWindow(a.xid);
    await until(async () => (await invoke(pet, "note_get", { id: empty.id })).error === "not found");
    await until(() => targetGone(port, STICKY + empty.id));

    await sendDeleteWindow(b.xid);
    await until(() => targetGone(port, STICKY + worded.id));
    const kept = (await invoke(pet, "note_get", { id: worded.id })).ok;
    assert.equal(kept.sticky, false);
    assert.equal(kept.text, "milk");
  });

  test("words still being typed are stored before the note is judged", async () => {
    const note = (await invoke(pet, "note_sticky_new")).ok;
    const p = await page(note.id);
    // The page has unsaved words and stores them only when asked.
    await evaluate(
      p.client,
      `(async () => { const b = await window.__NILORA_BRIDGE__;
         b.onSaveRequest(async () => { await new Promise((r) => setTimeout(r, 300));
           await b.invoke("note_save", { id: ${JSON.stringify(note.id)}, version: 1,
                                         input: { title: "", text: "typed just now" } }); });
         return true; })()`,
    );
    await sendDeleteWindow(p.xid);
    await until(() => targetGone(port, STICKY + note.id));
    const kept = (await invoke(pet, "note_get", { id: note.id })).ok;
    assert.equal(kept?.text, "typed just now");
    assert.equal(kept.sticky, false);
  });

  test("two sticky notes survive SIGTERM and reopen after a restart", async () => {
    const ids = [];
    for (const text of ["first", "second"]) {
      const note = (await invoke(pet, "note_sticky_new")).ok;
      await invoke(pet, "note_save", { id: note.id, version: 1, input: { title: "", text } });
      ids.push(note.id);
    }
    // Changing on-top keeps the window and its page as they are.
    const p = await page(ids[0]);
    await evaluate(p.client, "window.__kept = 42");
    const set = await invoke(pet, "note_set", { id: ids[0], flags: { onTop: false } });
    assert.equal(set.ok?.stickyOnTop, false);
    await sleep(300);
    assert.equal(await evaluate(p.client, "window.__kept"), 42);
    // Where each note stands on the screen, once it has settled.
    const places = {};
    for (const id of ids) {
      const client = id === ids[0] ? p.client : (await page(id)).client;
      const at = () => evaluate(client, "JSON.stringify([window.screenX, window.screenY])");
      let last = null;
      await until(async () => {
        const now = await at();
        const same = now === last;
        last = now;
        return same;
      });
      places[id] = JSON.parse(last);
    }

    const status = await stop(app);
    assert.deepEqual(status, { code: 0, signal: null });
    for (const c of pages.splice(0)) await c.close().catch(() => {});
    await pet.close().catch(() => {});

    await start();
    for (const id of ids) {
      await waitForTarget(port, STICKY + id, app, 20000);
      assert.equal((await invoke(pet, "note_get", { id })).ok.sticky, true);
    }
    // Each is where it was, also under a window manager that moves a window
    // as it maps it (i3 adds its frame's offset to the place asked for).
    for (const id of ids) {
      const { client } = await page(id);
      await until(async () => {
        const [x, y] = JSON.parse(await evaluate(client, "JSON.stringify([window.screenX, window.screenY])"));
        return (Math.abs(x - places[id][0]) <= 1 && Math.abs(y - places[id][1]) <= 1) || `note at ${x},${y}, was ${places[id]}`;
      });
    }
    // Each is a window of the desk, which no window manager hides while
    // another program is active (as some do a program's utility windows):
    // an ordinary window first, off the taskbar and the pager by its states,
    // transient for nothing, and on the screen.
    await until(() => windowsOfProcess(app.pid, "Nilo sticky note").length === 2);
    for (const note of windowsOfProcess(app.pid, "Nilo sticky note")) {
      await until(() => /Map State: IsViewable/.test(windowInfo(note.id) ?? ""));
      const props = windowProps(note.id, "_NET_WM_WINDOW_TYPE", "WM_TRANSIENT_FOR", "_NET_WM_STATE", "WM_STATE");
      const types = props.match(/_NET_WM_WINDOW_TYPE\(ATOM\) = (.*)/)?.[1].split(", ") ?? [];
      assert.equal(types.find((t) => t.startsWith("_NET_WM_WINDOW_TYPE_")), "_NET_WM_WINDOW_TYPE_NORMAL", props);
      assert.ok(types.includes("_NET_WM_WINDOW_TYPE_UTILITY"), `tiling window managers float it: ${props}`);
      assert.match(props, /WM_TRANSIENT_FOR:\s+not found/, props);
      for (const state of ["_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"]) assert.ok(props.includes(state), props);
      assert.ok(!props.includes("_NET_WM_STATE_HIDDEN"), props);
      assert.match(props, /window state: Normal/, props);
    }
  });
});
