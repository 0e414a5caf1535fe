// Starting the desktop program on a data folder of its own and reaching its
// pages through the Chrome DevTools protocol of its web engine.

import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { setTimeout as sleep } from "node:timers/promises";
import { fileURLToPath } from "node:url";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const require = createRequire(path.join(root, "web/package.json"));
const CDP = require("chrome-remote-interface");

export const binary = process.env.NILORA_BINARY ?? path.join(root, "build/src/app/nilora");

export { sleep };

export async function freePort() {
  return await new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A home of its own: the user's home folder (HOME, where Documents and so the
// export go), data folder, temporary folder, runtime folder (which keys the
// single-instance lock and socket), configuration folder (where the autostart
// entry goes), cache and state folders (the web engine's and fontconfig's
// caches). The program started on it writes nowhere else.
export function makeHome() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "nilora-app-"));
  const home = {
    dir,
    home: path.join(dir, "home"),
    data: path.join(dir, "data"),
    tmp: path.join(dir, "tmp"),
    runtime: path.join(dir, "run"),
    config: path.join(dir, "config"),
    cache: path.join(dir, "cache"),
    state: path.join(dir, "state"),
  };
  for (const d of [home.home, home.data, home.tmp, home.runtime]) fs.mkdirSync(d, { mode: 0o700 });
  return home;
}

// The environment that puts the program's every folder inside `home`. A
// folder a test set inside the home itself (a configuration with a mail
// handler, say) is kept; the runner's own never is.
export function homeEnvironment(home, base = process.env) {
  const own = (name, fallback) => (base[name]?.startsWith(home.dir + path.sep) ? base[name] : fallback);
  return {
    HOME: own("HOME", home.home),
    XDG_DATA_HOME: home.data,
    XDG_RUNTIME_DIR: home.runtime,
    XDG_CONFIG_HOME: own("XDG_CONFIG_HOME", home.config),
    XDG_CACHE_HOME: own("XDG_CACHE_HOME", home.cache),
    XDG_STATE_HOME: own("XDG_STATE_HOME", home.state),
    TMPDIR: home.tmp,
  };
}

export function removeHome(home) {
  fs.rmSync(home.dir, { recursive: true, force: true });
}

// An X server of a screen of `size` ("WIDTHxHEIGHT") on a free display
// (-displayfd), which the caller ends: answers it and its display.
export async function startX(size = "1280x800") {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${size}x24`, "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  let log = "";
  server.stderr.on("data", (d) => (log += d));
  server.exited = new Promise((resolve) => server.on("exit", resolve));
  const display = await new Promise((resolve, reject) => {
    let text = "";
    server.stdio[3].on("data", (d) => {
      text += d;
      if (text.includes("\n")) resolve(`:${text.trim()}`);
    });
    server.on("exit", () => reject(new Error(`Xvfb ended before it reported its display:\n${log}`)));
  });
  return { server, display };
}

// `more` adds to the environment or replaces in it (another display, say).
export function launch(home, port, more = {}, { idleReset = true } = {}) {
  // `home.data` is where the program may keep its data; the rest keys the instance.
  if (!fs.existsSync(binary)) throw new Error(`${binary} is missing: build the program first (scripts/build.sh)`);
  const env = {
    ...process.env,
    ...homeEnvironment(home),
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    ...more,
  };
  // The web engine's sandbox cannot run as root.
  if (process.getuid?.() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = "1";
  // A suite runs for many minutes without input, after which the program
  // counts the user as away and Nilo sleeps; each run starts with the user at
  // the desk, as the X server's idle time says.
  // A caller that times the start from here (bench/startup) resets it
  // itself first, as xset's own run is no part of the program's start.
  if (env.DISPLAY && idleReset) execFileSync("xset", ["s", "reset"], { env });
  const child = spawn(binary, [], { env, stdio: ["ignore", "pipe", "pipe"] });
  child.output = "";
  child.stdout.on("data", (d) => (child.output += d));
  child.stderr.on("data", (d) => (child.output += d));
  child.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  child.exitStatus = null;
  child.exited.then((s) => (child.exitStatus = s));
  return child;
}

// The page target whose address starts with `prefix`, once the engine lists it.
export async function waitForTarget(port, prefix, child, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.exitStatus) throw new Error(`the program ended early (${JSON.stringify(child.exitStatus)}):\n${child.output}`);
    try {
      const res = await fetch(`http://127.0.0.1:${port}/json/list`);
      const targets = await res.json();
      const t = targets.find((x) => x.type === "page" && x.url.startsWith(prefix));
      if (t) return t;
    } catch {
      // not listening yet
    }
    await sleep(20);
  }
  throw new Error(`no page ${prefix} within ${timeoutMs} ms:\n${child.output}`);
}

export async function connect(port, target) {
  return await CDP({ host: "127.0.0.1", port, target: target.id });
}

// Evaluates in the page (awaiting promises) and answers the value.
export async function evaluate(client, expression) {
  const r = await client.Runtime.evaluate({ expression, awaitPromise: true, returnByValue: true });
  if (r.exceptionDetails) {
    const d = r.exceptionDetails;
    throw new Error(`page threw: ${d.exception?.value ?? d.exception?.description ?? d.text}`);
  }
  return r.result.value;
}

// Waits until the page has its bridge. DevTools may name the page's address
// while the frame still runs the empty document before it, which has no
// bridge (and whose context goes away under the evaluation): look again until
// the bridge is there, then wait for it to connect.
export async function waitForBridge(client, limitMs = 20000) {
  let state;
  await waitUntil(async () => {
    try {
      state = await evaluate(client, `(async () => { if (!window.__NILORA_BRIDGE__) return null; await window.__NILORA_BRIDGE__; return document.readyState; })()`);
    } catch (failure) {
      return String(failure);
    }
    return state !== null;
  }, limitMs);
  return state;
}

// Starts the program on `home` and connects to its pet page once the page
// has its bridge; a start that never gets there is stopped.
export async function launchOnPet(home) {
  const port = await freePort();
  const app = launch(home, port);
  try {
    const pet = await connect(port, await waitForTarget(port, "nilo://app/pet.html", app));
    await waitForBridge(pet);
    return { port, app, pet };
  } catch (failure) {
    await stop(app);
    throw failure;
  }
}

// A command through a page's bridge: its answer (a failure throws).
export async function invoke(client, command, args = {}) {
  return evaluate(client, `window.__NILORA_BRIDGE__.then((b) => b.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)}))`);
}

// A command through a page's bridge: {ok: its answer} or {error: the sentence}.
export async function invokeResult(client, command, args = {}) {
  const text = await evaluate(
    client,
    `(async () => { try { return JSON.stringify({ ok: await (await window.__NILORA_BRIDGE__).invoke(${JSON.stringify(
      command,
    )}, ${JSON.stringify(args)}) }); } catch (e) { return JSON.stringify({ error: String(e) }); } })()`,
  );
  return JSON.parse(text);
}

// Polls `check` until it answers true; fails with the last answer at the limit.
export async function waitUntil(check, limitMs = 15000, stepMs = 50) {
  const deadline = Date.now() + limitMs;
  let last;
  while (Date.now() < deadline) {
    last = await check();
    if (last === true) return;
    await sleep(stepMs);
  }
  throw new Error(`still not so after ${limitMs} ms: ${JSON.stringify(last)}`);
}

// Polls an expression in a page until it answers a truthy value, and answers
// that value; the program answers asynchronously, and a page that is being
// replaced may throw meanwhile. Fails with the last answer at the limit.
export async function until(client, expression, limitMs = 30000, stepMs = 50) {
  let value;
  try {
    await waitUntil(async () => {
      try {
        value = await evaluate(client, expression);
      } catch (failure) {
        return String(failure);
      }
      return Boolean(value) || value;
    }, limitMs, stepMs);
  } catch (failure) {
    throw new Error(`never true: ${expression} (${failure.message})`);
  }
  return value;
}

// Answers the first-run questions on the pet page (a talking style, then no
// start with the system), as a new user does, and waits for the closing
// bubble to go. Until then a bubble keeps the pet shown and others wait.
export async function finishOnboarding(client, limitMs = 20000) {
  const press = (label) =>
    `(() => { const b = [...document.querySelectorAll(".speech-bubble .bubble-button")].find((x) => x.textContent === ${JSON.stringify(label)}); b?.click(); return Boolean(b); })()`;
  for (const label of ["Buddy", "No"]) {
    const deadline = Date.now() + limitMs;
    while (!(await evaluate(client, press(label)))) {
      if (Date.now() > deadline) throw new Error(`the onboarding bubble never offered "${label}"`);
      await sleep(50);
    }
  }
  // The answers end in a bubble of 4 s; the onboarding is over once it is gone.
  const closing = `[...document.querySelectorAll(".speech-bubble .bubble-text")].some((p) => p.textContent.startsWith("All set!"))`;
  for (const want of [true, false]) {
    const deadline = Date.now() + limitMs;
    while ((await evaluate(client, closing)) !== want) {
      if (Date.now() > deadline) throw new Error(`the onboarding's closing bubble never ${want ? "came" : "went"}`);
      await sleep(50);
    }
  }
  const saved = `(async () => (await (await window.__NILORA_BRIDGE__).invoke("prefs_get", {})).onboarded)()`;
  if (!(await evaluate(client, saved))) throw new Error("the onboarding answers were not saved");
}

export async function stop(child) {
  if (child.exitStatus) return child.exitStatus;
  child.kill("SIGTERM");
  const timer = setTimeout(() => child.kill("SIGKILL"), 15000);
  const status = await child.exited;
  clearTimeout(timer);
  return status;
}

// Every PID in the tree under `pid`, itself first.
export function processTree(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const out = [];
  const walk = (p) => {
    out.push(p);
    for (const c of children.get(p) ?? []) walk(c);
  };
  walk(pid);
  return out;
}

// PIDs of the program running on this home's data folder.
export function instancesOn(home) {
  const out = [];
  const exe = fs.realpathSync(binary);
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync(`/proc/${entry}/exe`) !== exe) continue;
      const env = fs.readFileSync(`/proc/${entry}/environ`, "utf8").split("\0");
      if (env.includes(`XDG_DATA_HOME=${home.data}`)) out.push(Number(entry));
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return out;
}

// What the database holds, read by a harness on the program's data folder
// once the program has gone: the answer of each call, in order. A call is a
// command name, or [name, args].
export async function readBack(home, calls) {
  const harness = spawn(path.join(root, "build/nilora-harness"), ["--data-dir", path.join(home.data, "com.tarnwell.app")], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  let out = "";
  harness.stdout.on("data", (d) => (out += d));
  const ended = new Promise((resolve) => harness.on("exit", resolve));
  for (const c of calls) {
    const [call, args] = Array.isArray(c) ? c : [c, {}];
    harness.stdin.write(`${JSON.stringify({ call, args })}\n`);
  }
  harness.stdin.end();
  const status = await ended;
  if (status !== 0) throw new Error(`the harness ended with ${status}: ${out}`);
  return out
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line))
    .filter((answer) => "ok" in answer || "error" in answer)
    .map((answer) => answer.ok);
}
