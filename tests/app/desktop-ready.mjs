// Waits until a window manager (the root window's _NET_SUPPORTING_WM_CHECK,
// and the owner of WM_S0, which one started with --replace takes only once
// the one before has gone) and a compositor (the owner of _NET_WM_CM_S0) run
// on $DISPLAY; exits 1 when they are not there within the limit (seconds,
// default 15).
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
x.close();
if (!wm || !cm) {
  console.error(`desktop-ready: ${wm ? "" : "no window manager "}${cm ? "" : "no compositor "}on ${process.env.DISPLAY}`);
  process.exit(1);
}
