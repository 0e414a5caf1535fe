// The desktop tests' look at the session's windows: found with xwininfo and
// read with xprop, which tolerate windows that close while they look, and
// the one-shot requests a window manager's close button and a focus query
// make, through the tests' own X client.

import { execFileSync } from "node:child_process";

import { XClient } from "./x11_client.mjs";

// The window manager's close: a WM_PROTOCOLS client message naming
// WM_DELETE_WINDOW, sent to the window's own client.
export async function sendDeleteWindow(window) {
  const c = await XClient.open();
  try {
    const req = Buffer.alloc(44);
    req[0] = 25; // SendEvent
    req.writeUInt16LE(11, 2);
    req.writeUInt32LE(window, 4);
    req.writeUInt32LE(0, 8); // no event mask: the window's creator gets it
    req[12] = 33; // ClientMessage
    req[13] = 32;
    req.writeUInt32LE(window, 16);
    req.writeUInt32LE(await c.internAtom("WM_PROTOCOLS"), 20);
    req.writeUInt32LE(await c.internAtom("WM_DELETE_WINDOW"), 24);
    // Checked: the round trip after it makes sure the server has handled the event.
    await c.request(req, { checked: true });
  } finally {
    c.close();
  }
}

// A query of one window by xwininfo or xprop; null when the window went away
// before or while it was asked (BadWindow), as any window of the session may.
// xwininfo also walks up to the window's parents: when one of those went
// away meanwhile (a frame the window manager drops as it unmaps the window),
// it asks again.
function askWindow(tool, id, args) {
  for (let attempt = 1; ; attempt++) {
    try {
      return execFileSync(tool, ["-id", String(id), ...args], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
    } catch (e) {
      const said = String(e.stderr ?? "");
      if (!/Bad ?Window|Bad ?Drawable|No such window/i.test(said)) throw e;
      const other = said.match(/Bad Window: (0x[0-9a-f]+)/i)?.[1];
      if (other && Number(other) !== Number(id) && attempt < 5) continue;
      return null;
    }
  }
}

// xwininfo -id ID ARGS...; null for a window that is gone.
export const windowInfo = (id, ...args) => askWindow("xwininfo", id, args);
// xprop -id ID NAMES...; null for a window that is gone.
export const windowProps = (id, ...names) => askWindow("xprop", id, names);

// The whole window tree as `xwininfo -root -tree` prints it. The walk fails
// outright when a window goes away while it runs; then it walks again.
export function windowTree(...args) {
  for (let attempt = 1; ; attempt++) {
    try {
      return execFileSync("xwininfo", ["-root", "-tree", ...args], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
    } catch (e) {
      if (attempt >= 20 || !/BadWindow|Can't query window tree/i.test(String(e.stderr ?? ""))) throw e;
    }
  }
}

// Named windows with their title and place on the screen: [{id, title, x,
// y, width, height}]. The whole tree, since a window manager puts each
// top-level window into a frame of its own; the place is the client area's.
export function listWindows() {
  const windows = [];
  for (const line of windowTree().split("\n")) {
    const m = line.match(/^\s+(0x[0-9a-f]+) "([^"]*)".*?\s(\d+)x(\d+)[+-]+\d+[+-]+\d+\s+\+?(-?\d+)\+?(-?\d+)\s*$/);
    if (m) windows.push({ id: Number(m[1]), title: m[2], width: +m[3], height: +m[4], x: +m[5], y: +m[6] });
  }
  return windows;
}

// The windows of process `pid` titled `title`, with their place and all
// their properties (`props`, xprop's text); windows that go away meanwhile
// are left out.
export function windowsOfProcess(pid, title) {
  const out = [];
  for (const w of listWindows()) {
    if (w.title !== title) continue;
    const props = windowProps(w.id);
    if (props?.includes(`_NET_WM_PID(CARDINAL) = ${pid}\n`)) out.push({ ...w, props });
  }
  return out;
}

// The window that has the keyboard focus (GetInputFocus): its id, or 0 for
// none and 1 for PointerRoot.
export async function inputFocus() {
  const c = await XClient.open();
  try {
    const req = Buffer.alloc(4);
    req[0] = 43; // GetInputFocus
    req.writeUInt16LE(1, 2);
    const r = await c.request(req, { reply: true });
    return r.readUInt32LE(8);
  } finally {
    c.close();
  }
}

// The window the window manager names active (_NET_ACTIVE_WINDOW), 0 for none.
export async function activeWindow() {
  const text = execFileSync("xprop", ["-root", "_NET_ACTIVE_WINDOW"], { encoding: "utf8" });
  const m = text.match(/window id # (0x[0-9a-f]+)/);
  return m ? Number(m[1]) : 0;
}
