// The robot on the real pet page of the desktop program: drawn in 3D by the
// web engine on Xvfb's software GL, no frame while still, never more than 30
// frames a second while moving. Frames are counted by a script put in over
// DevTools before the page loads; the page itself counts nothing.
// Needs a built program and DISPLAY (scripts/test-app.sh): node --test web/e2e/pet-desktop.e2e.mjs
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { missing, sleep, startDesktop, stopDesktop, until as untilIn } from "./desktop.mjs";

const counter = `(() => {
  let tick = 0;
  const drawn = new Set();
  const times = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => { tick++; cb(t); });
  const proto = WebGL2RenderingContext.prototype;
  const real = proto.drawElements;
  proto.drawElements = function (...a) {
    if (!drawn.has(tick)) times.push(performance.now());
    drawn.add(tick);
    return real.apply(this, a);
  };
  window.__frames = () => drawn.size;
  window.__frameTimes = () => times.slice();
})();`;

describe("the robot on the desktop pet page", { skip: missing ?? false }, () => {
  let desktop;
  let app;
  let client;

  const until = (expression) => untilIn(client, expression, 30000, 100);

  before(async () => {
    // Xvfb's software GL is offered to the engine only past its GPU blocklist.
    process.env.QTWEBENGINE_CHROMIUM_FLAGS = "--ignore-gpu-blocklist";
    desktop = await startDesktop();
    ({ app, pet: client } = desktop);
    // A second launch shows the running program's pet window.
    const second = app.launch(desktop.home, await app.freePort());
    await second.exited;
    await until(`document.visibilityState === "visible"`);
    await client.Page.enable();
    await client.Page.addScriptToEvaluateOnNewDocument({ source: counter });
    await client.Page.reload();
    await sleep(500);
    await app.waitForBridge(client);
  });

  after(async () => {
    await stopDesktop(desktop, client);
    delete process.env.QTWEBENGINE_CHROMIUM_FLAGS;
  });

  it("draws the robot in 3D at no more than 30 frames a second", async () => {
    await until(`document.querySelector(".character-stage")?.dataset.drawing === "3d" && window.__frames() > 0`);
    // The greeting wave moves for two seconds.
    await sleep(2500);
    const times = await app.evaluate(client, `window.__frameTimes()`);
    const perSecond = new Map();
    for (const t of times) perSecond.set(Math.floor(t / 1000), (perSecond.get(Math.floor(t / 1000)) ?? 0) + 1);
    const rates = [...perSecond.values()];
    assert.ok(rates.length > 0 && Math.max(...rates) <= 30, `frames per second: ${rates}`);
    const renderer = await app.evaluate(
      client,
      `(() => { const gl = document.createElement("canvas").getContext("webgl2"); const d = gl && gl.getExtension("WEBGL_debug_renderer_info"); return d ? gl.getParameter(d.UNMASKED_RENDERER_WEBGL) : String(!!gl); })()`,
    );
    console.log(`# GL renderer: ${renderer}`);
  });

  it("draws no frame in five still seconds", async () => {
    await client.Emulation.setEmulatedMedia({ features: [{ name: "prefers-reduced-motion", value: "reduce" }] });
    // The page's start-up bubbles (greeting, or an error while a command is
    // missing) change the face as they come and go; stillness starts after them.
    await sleep(10000);
    const before = await app.evaluate(client, `window.__frames()`);
    await sleep(5000);
    assert.equal((await app.evaluate(client, `window.__frames()`)) - before, 0);
  });
});
