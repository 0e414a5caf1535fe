// The robot on the real pet page of the desktop program, with the web
// engine's default flags: what a machine without GPU acceleration gets. The
// engine's GPU blocklist turns WebGL off on Xvfb's software GL, so the robot
// is drawn flat; still, it runs no frame loop and no animation. The 3D
// drawing's frame rate is checked in the browser tests on the preview, where
// a crash of the software GL driver cannot take the program down with it.
// Frames are counted by a script put in over DevTools before the page loads;
// the page itself counts nothing.
// Needs a built program and DISPLAY (scripts/test-app.sh): node --test web/e2e/pet-desktop.e2e.mjs
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { missing, sleep, startDesktop, stopDesktop, until as untilIn } from "./desktop.mjs";

const counter = `(() => {
  let ticks = 0;
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => { ticks++; cb(t); });
  window.__ticks = () => ticks;
})();`;

// CSS animations and transitions that are running now.
const running = `document.getAnimations().filter((a) => a.playState === "running").length`;

describe("the robot on the desktop pet page", { skip: missing ?? false }, () => {
  let desktop;
  let app;
  let client;

  const until = (expression) => untilIn(client, expression, 30000, 100);

  before(async () => {
    desktop = await startDesktop();
    ({ app, pet: client } = desktop);
    // A second launch shows the running program's pet window.
    const second = app.launch(desktop.home, await app.freePort());
    await second.exited;
    await until(`document.visibilityState === "visible"`);
    await client.Page.enable();
    await client.Page.addScriptToEvaluateOnNewDocument({ source: counter });
    await client.Page.reload();
    // The reloaded page, not the one before it, has the counter.
    await until(`typeof window.__ticks === "function"`);
    await app.waitForBridge(client);
  });

  after(async () => {
    await stopDesktop(desktop, client);
  });

  it("draws the robot flat where the engine keeps WebGL off", async () => {
    await until(`document.querySelector(".character-stage")?.dataset.drawing === "flat"`);
    const box = await app.evaluate(
      client,
      `(() => { const r = document.querySelector(".character-stage svg")?.getBoundingClientRect(); return r ? [r.width, r.height] : null; })()`,
    );
    assert.ok(box && box[0] > 40 && box[1] > 40, `the flat robot's size: ${box}`);
    const webgl2 = await app.evaluate(client, `Boolean(document.createElement("canvas").getContext("webgl2"))`);
    console.log(`# WebGL2 with the default flags: ${webgl2}`);
  });

  it("runs no frame loop and no animation in five still seconds", async () => {
    await client.Emulation.setEmulatedMedia({ features: [{ name: "prefers-reduced-motion", value: "reduce" }] });
    // The first-run question comes with a wave, which changes the face;
    // stillness starts once Nilo attends to its bubble, which waits for an
    // answer.
    await until(`document.querySelector(".speech-bubble") !== null && document.querySelector(".pet-stage")?.dataset.action === "attend"`);
    const before = await app.evaluate(client, `window.__ticks()`);
    // The five seconds watched: what the test asserts is nothing in them.
    await sleep(5000);
    assert.equal((await app.evaluate(client, `window.__ticks()`)) - before, 0);
    assert.equal(await app.evaluate(client, running), 0);
  });
});
