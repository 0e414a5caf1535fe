// The user's presence on an X11 desktop (the X server of scripts/test-app.sh,
// under its window manager): with the screen saver on the user is away and
// Nilo sleeps; the first input wakes Nilo at once, not at the scheduler's
// next minute. Needs a display (scripts/test-app.sh starts Xvfb).

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before, test } from "node:test";

import { invokeResult, launchOnPet, makeHome, removeHome, stop, waitUntil } from "./launch.mjs";

// Nilo wakes this soon after the user's first input following an absence.
const BACK_WITHIN_MS = 2000;

let home, app, pet;

before(async () => {
  home = makeHome();
  ({ app, pet } = await launchOnPet(home));
});

after(async () => {
  await pet?.close().catch(() => {});
  if (app) await stop(app);
  execFileSync("xset", ["s", "reset"]);
  if (home) removeHome(home);
});

test("the screen saver counts the user away; the first input brings Nilo back at once", async (t) => {
  const away = async () => (await invokeResult(pet, "pet_state")).ok?.away;
  await waitUntil(async () => (await away()) === false, 60000, 200);
  execFileSync("xset", ["s", "activate"]);
  // Each round wakes the scheduler, so that its pass looks now.
  await waitUntil(async () => {
    await invokeResult(pet, "dnd_set", { on: false });
    return (await away()) === true;
  }, 60000, 500);
  execFileSync("xdotool", ["mousemove_relative", "--", "9", "9"]);
  const input = Date.now();
  await waitUntil(async () => (await away()) === false, 60000, 20);
  const took = Date.now() - input;
  t.diagnostic(`away false ${took} ms after the input`);
  assert.ok(took <= BACK_WITHIN_MS, `away false ${took} ms after the input`);
});
