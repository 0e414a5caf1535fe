// A static server for the built pages and a Chromium launcher, for the
// browser tests. Debian's Chromium only: no browser is downloaded.
import { after, before } from "node:test";
import { createServer } from "node:http";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const dist = fileURLToPath(new URL("../dist/", import.meta.url));
/** Where the browser tests leave their screenshots. */
export const shots = fileURLToPath(new URL("./shots/", import.meta.url));
const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".ttf": "font/ttf",
  ".woff2": "font/woff2",
  ".wav": "audio/wav",
  ".json": "application/json",
};

/** Serves dist/ (or another build folder) on a free loopback port; gives its origin and a closer. */
export async function serveDist(root = dist) {
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname));
    if (path.includes("..")) return res.writeHead(400).end();
    try {
      const body = await readFile(join(root, path === "/" ? "settings.html" : path));
      res.writeHead(200, { "content-type": types[extname(path)] ?? "application/octet-stream" }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address();
  return { origin: `http://127.0.0.1:${port}`, close: () => new Promise((done) => server.close(done)) };
}

/**
 * Debian's Chromium, headless; `extra` switches replace the default of no GPU.
 * It runs on a home of its own (its crash reports, dconf and font caches go
 * there, not into the runner's home), removed when the browser closes.
 */
export async function launchChromium(extra = ["--disable-gpu"]) {
  const home = mkdtempSync(join(tmpdir(), "nilora-browser-"));
  const folders = { HOME: "", XDG_CONFIG_HOME: ".config", XDG_CACHE_HOME: ".cache", XDG_DATA_HOME: ".local/share", XDG_STATE_HOME: ".local/state" };
  const env = { ...process.env };
  for (const [name, sub] of Object.entries(folders)) env[name] = join(home, sub);
  const browser = await chromium.launch({
    env,
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-background-networking",
      "--no-first-run",
      "--disable-component-update",
      "--disable-sync",
      ...extra,
    ],
  });
  browser.on("disconnected", () => rmSync(home, { recursive: true, force: true }));
  return browser;
}

/**
 * The page server and the browser of one test file: started before its tests,
 * closed after them; read `server` and `browser` from the answer once started.
 */
export function browserSuite() {
  const suite = { server: null, browser: null };
  before(async () => {
    suite.server = await serveDist();
    suite.browser = await launchChromium();
    mkdirSync(shots, { recursive: true });
  });
  after(async () => {
    await suite.browser?.close();
    await suite.server?.close();
  });
  return suite;
}

/**
 * A first preview window whose backend records every command on its way; the
 * windows it opens use that backend, as the preview's own windows do. `calls`
 * gives the recorded calls of one command ({command, args}); `mock` sends one.
 */
export async function recordingHost(context, origin, hash = "today") {
  const host = await context.newPage();
  await host.goto(`${origin}/settings.html#${hash}`);
  await host.waitForFunction(() => typeof window.__quillmateMock === "function");
  await host.evaluate(() => {
    const real = window.__quillmateMock;
    window.__calls = [];
    window.__quillmateMock = (command, args) => {
      window.__calls.push({ command, args: JSON.parse(JSON.stringify(args ?? {})) });
      return real(command, args);
    };
  });
  const calls = (command) => host.evaluate((c) => window.__calls.filter((x) => x.command === c), command);
  const mock = (command, args = {}) => host.evaluate(([c, a]) => window.__quillmateMock(c, a), [command, args]);
  return { host, calls, mock };
}
