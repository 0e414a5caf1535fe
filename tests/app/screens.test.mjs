// The screens' facts are asked from the command threads while the windows
// change size: the pet refits itself (a new image of its window on the X
// server each time) while other fits ask for the screens, its docks and its
// work area at once. Needs a display (scripts/test-app.sh).

import assert from "node:assert/strict";
import { test } from "node:test";

import { evaluate, invoke, launchOnPet, makeHome, removeHome, stop } from "./launch.mjs";
import { XClient } from "./x11_client.mjs";

test("refits side by side, each asking for the screens while the pet window changes size, leave the program running", { timeout: 240_000 }, async () => {
  const home = makeHome();
  // A desktop of many windows: each ask for the work area walks them all.
  const x = await XClient.open();
  for (let i = 0; i < 150; i++) await x.createWindow({ overrideRedirect: true });
  let running;
  try {
    running = await launchOnPet(home);
    const { app, pet } = running;
    // Rounds of fits in flight together, from the page itself: no trip
    // through the test's connection between them.
    // Meanwhile windows come and go, as the user's do: some of those the walk
    // asks about are gone when it asks.
    let churning = true;
    const churn = (async () => {
      while (churning) {
        const w = await x.createWindow({ overrideRedirect: true });
        await x.mapWindow(w);
        await x.destroyWindow(w);
      }
    })();
    const failures = await evaluate(
      pet,
      `(async () => {
        const bridge = await window.__NILORA_BRIDGE__;
        const heights = [140, 380, 210, 455, 90, 300, 160, 260];
        const failures = [];
        const rounds = async (body) => { for (let round = 0; round < 150; round++) await body(round); };
        await Promise.all([
          rounds((round) => Promise.all(heights.map((h, i) =>
            bridge.invoke("pet_fit", { height: heights[(i + round) % heights.length] }).catch((e) => failures.push(String(e)))))),
          rounds(async () => {
            await bridge.invoke("pet_hide").catch((e) => failures.push(String(e)));
            await bridge.invoke("pet_show").catch((e) => failures.push(String(e)));
          }),
        ]);
        return JSON.stringify(failures.slice(0, 5));
      })()`,
    );
    churning = false;
    await churn;
    assert.equal(app.exitStatus, null, `the program ended: ${JSON.stringify(app.exitStatus)}\n${app.output.slice(-2000)}`);
    assert.deepEqual(JSON.parse(failures), []);
    // Still answering after the rounds.
    assert.ok(await invoke(pet, "prefs_get"));
  } finally {
    if (running) await stop(running.app);
    x.close();
    removeHome(home);
  }
});
