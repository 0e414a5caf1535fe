// Waits until a window manager (the root window's _NET_SUPPORTING_WM_CHECK,
// and the owner of WM_S0, which one started with --replace takes only once
// the one before has gone) and a compositor (the owner of _NET_WM_CM_S0) run
// on $DISPLAY; exits 1 when they are not there within the limit (seconds,
// default 15).
// openbox takes WM_S0 and the root's redirect early in its start and drops
// what clients asked of it before its start ends: a window mapped then stays
// unmapped for good. Where the window manager answers
// _NET_REQUEST_FRAME_EXTENTS, it is ready once it has answered one.
import { execFileSync } from "node:child_process";
import { setTimeout as sleep } from "node:timers/promises";
import { XClient } from "./x11_client.mjs";

const limitMs = Number(process.argv[2] ?? 15) * 1000;

const windowManager = () => {
  try {
    return /window id/.test(execFileSync("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], { encoding: "utf8" }));
  } catch {
    return false;
  }
};

const x = await XClient.open();
const deadline = Date.now() + limitMs;
let wm = false;
let cm = false;
while (Date.now() < deadline && !(wm && cm)) {
  wm ||= windowManager() && (await x.selectionOwner("WM_S0")) !== 0;
  cm ||= (await x.selectionOwner("_NET_WM_CM_S0")) !== 0;
  if (!(wm && cm)) await sleep(100);
}

const supported = () => {
  try {
    return execFileSync("xprop", ["-root", "_NET_SUPPORTED"], { encoding: "utf8" });
  } catch {
    return "";
  }
};
let answering = true;
if (wm && cm && /\b_NET_REQUEST_FRAME_EXTENTS\b/.test(supported())) {
  const frameExtents = (window) => {
    try {
      return /_NET_FRAME_EXTENTS\(CARDINAL\)/.test(execFileSync("xprop", ["-id", String(window), "_NET_FRAME_EXTENTS"], { encoding: "utf8" }));
    } catch {
      return false;
    }
  };
  const probe = await x.createWindow({ width: 1, height: 1 });
  answering = false;
  // An ask it dropped is asked again.
  for (let asked = 0; Date.now() < deadline && !answering; asked = (asked + 1) % 5) {
    if (asked === 0) await x.messageWindowManager(probe, "_NET_REQUEST_FRAME_EXTENTS", []);
    await sleep(50);
    answering = frameExtents(probe);
  }
  await x.destroyWindow(probe);
}
x.close();
if (!wm || !cm || !answering) {
  const missing = `${wm ? "" : "no window manager "}${cm ? "" : "no compositor "}${answering ? "" : "no answer from the window manager "}`;
  console.error(`desktop-ready: ${missing}on ${process.env.DISPLAY}`);
  process.exit(1);
}
