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

// Spots far from the robot, where a user at the desk moves the pointer.
const SPOTS = [[140, 120], [420, 180], [260, 90]];
let spot = 0;

/** The user at the desk: the screen saver off and the pointer moved (input resets the idle time). */
export function userPresent() {
  const [x, y] = SPOTS[spot++ % SPOTS.length];
  try {
    execFileSync("xset", ["s", "reset"]);
  } catch {
    // no xset: the screen saver was never switched on either
  }
  try {
    execFileSync("xdotool", ["mousemove", String(x), String(y)]);
  } catch {
    // no xdotool: the user still counts as present for the first five minutes of a display
  }
}

// The pointer moved now and then, so the user stays present.
export function pointerNudger() {
  userPresent();
  const timer = setInterval(userPresent, 15000);
  return () => clearInterval(timer);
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

const PAGE = 4096;

/**
 * Memory of a set of processes: `uniqueMiB`, the resident pages counted once
 * however many of the processes map them (their page frames from
 * /proc/PID/pagemap, readable by root; null otherwise), and `pssMiB`, the sum
 * of their PSS. PSS splits a shared page among every process on the machine
 * that maps it, so it moves with whatever else runs; the unique count
 * depends on the set alone. `byPid` holds each process's own resident
 * pages (frames it maps, shared or not). `fileMiB` is the part of the unique
 * pages that belong to mapped files (the program's and the engine's code
 * above all, which the system can drop and read again), so that growth of
 * the rest (heaps, shared memory) stands apart from code being touched.
 */
export function treeMemory(pids) {
  const frames = new Set();
  const fileFrames = new Set();
  const byPid = new Map();
  let pss = 0;
  let readable = true;
  const entry = Buffer.alloc(8 * 4096);
  for (const pid of pids) {
    let smaps;
    try {
      smaps = fs.readFileSync(`/proc/${pid}/smaps`, "utf8");
    } catch {
      continue; // ended meanwhile
    }
    // Only mappings with resident pages: the engine reserves many gigabytes it never touches.
    const ranges = [];
    let current = null;
    for (const line of smaps.split("\n")) {
      const head = line.match(/^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$/);
      if (head) {
        const file = head[3].startsWith("/") && !head[3].startsWith("/memfd:") && !head[3].startsWith("/dev/shm/");
        current = [parseInt(head[1], 16), parseInt(head[2], 16), file];
        continue;
      }
      const rss = line.match(/^Rss:\s+(\d+) kB/);
      if (rss && current && Number(rss[1]) > 0) ranges.push(current);
      const p = line.match(/^Pss:\s+(\d+) kB/);
      if (p) pss += Number(p[1]);
    }
    let fd;
    try {
      fd = fs.openSync(`/proc/${pid}/pagemap`, "r");
    } catch {
      readable = false;
      continue;
    }
    let own = 0;
    try {
      for (const [start, end, file] of ranges) {
        for (let page = start / PAGE; page < end / PAGE; ) {
          const count = Math.min(4096, end / PAGE - page);
          const got = fs.readSync(fd, entry, 0, count * 8, page * 8);
          for (let k = 0; k + 8 <= got; k += 8) {
            const high = entry.readUInt32LE(k + 4);
            if (!(high & 0x80000000)) continue; // not resident
            const pfn = (high & 0x7fffff) * 2 ** 32 + entry.readUInt32LE(k);
            if (pfn === 0) readable = false; // frames hidden from a user without CAP_SYS_ADMIN
            frames.add(pfn);
            if (file) fileFrames.add(pfn);
            own++;
          }
          page += count;
        }
      }
    } catch {
      // ended meanwhile
    } finally {
      fs.closeSync(fd);
    }
    byPid.set(pid, (own * PAGE) / 2 ** 20);
  }
  const mib = (n) => (readable ? (n * PAGE) / 2 ** 20 : null);
  return { uniqueMiB: mib(frames.size), fileMiB: mib(fileFrames.size), pssMiB: pss / 1024, byPid };
}

/** The least-squares slope of y over x, with the points' count; NaN below two. */
export function slope(points) {
  const n = points.length;
  if (n < 2) return NaN;
  const mx = points.reduce((s, [x]) => s + x, 0) / n;
  const my = points.reduce((s, [, y]) => s + y, 0) / n;
  let num = 0;
  let den = 0;
  for (const [x, y] of points) {
    num += (x - mx) * (y - my);
    den += (x - mx) ** 2;
  }
  return den === 0 ? NaN : num / den;
}

/** Minimum, median and maximum of a list of numbers. */
export function spread(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return { min: s[0], median: s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2, max: s[s.length - 1] };
}
