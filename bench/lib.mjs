// What the desktop benchmarks share: a virtual display of their own when
// there is none, and the CPU time of a set of processes from /proc.

import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Clock ticks per second of /proc/<pid>/stat on Linux. */
export const TICKS = 100;

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");

/**
 * Starts Xvfb and sets DISPLAY when there is no display; null when there is
 * one. With NILORA_BENCH_DESKTOP=1 a window manager and a compositor run on
 * it too (openbox and xcompmgr, as the desktop tests have them).
 */
export async function startDisplay() {
  if (process.env.DISPLAY) return null;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "nilora-xvfb-"));
  const out = fs.openSync(path.join(dir, "display"), "w");
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", out],
  });
  fs.closeSync(out);
  for (let i = 0; i < 100; i++) {
    const text = fs.readFileSync(path.join(dir, "display"), "utf8").trim();
    if (text) {
      process.env.DISPLAY = `:${text}`;
      if (process.env.NILORA_BENCH_DESKTOP === "1") {
        try {
          execFileSync(path.join(root, "scripts/desktop-session.sh"), ["start", dir], { stdio: "inherit" });
        } catch (e) {
          xvfb.kill();
          throw new Error(`the window manager or compositor did not start: ${e.message}`);
        }
      }
      return { xvfb, dir };
    }
    await sleep(100);
  }
  xvfb.kill();
  fs.rmSync(dir, { recursive: true, force: true });
  throw new Error("Xvfb did not start");
}

/** Ends what startDisplay started. */
export function stopDisplay(display) {
  if (!display) return;
  if (process.env.NILORA_BENCH_DESKTOP === "1") {
    try {
      execFileSync(path.join(root, "scripts/desktop-session.sh"), ["stop", display.dir], { stdio: "inherit" });
    } catch {
      // ending Xvfb ends them too
    }
  }
  display.xvfb.kill();
  fs.rmSync(display.dir, { recursive: true, force: true });
}

/** User plus system clock ticks of the processes; ended ones count nothing. */
export function cpuTicks(pids) {
  let sum = 0;
  for (const pid of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      sum += Number(fields[11]) + Number(fields[12]);
    } catch {
      // the process ended
    }
  }
  return sum;
}
