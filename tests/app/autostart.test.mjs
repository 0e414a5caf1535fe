// Start at sign-in in the running program: the XDG autostart entry appears
// once the first-run question is answered Yes, names this very executable,
// is written again at every start-up, and goes when the setting is turned
// off or all data is deleted. The configuration folder is the test home's.
// Needs a display (scripts/test-app.sh starts Xvfb).

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, describe, test } from "node:test";

import { binary, evaluate, invoke, launchOnPet, makeHome, removeHome, stop, waitUntil } from "./launch.mjs";

describe("start at sign-in", () => {
  const home = makeHome();
  const entry = path.join(home.config, "autostart", "com.tarnwell.app.desktop");
  let running;

  const start = async () => {
    running = await launchOnPet(home);
    return running.pet;
  };
  const end = async () => {
    await running.pet.close().catch(() => {});
    await stop(running.app);
    running = null;
  };

  after(async () => {
    if (running) await end();
    removeHome(home);
  });

  test("the Yes answer writes the entry, naming this executable and its icon", async () => {
    const pet = await start();
    assert.equal(fs.existsSync(entry), false, "nothing before the first-run question");
    await invoke(pet, "prefs_set", { patch: { onboarded: true, autostart: true } });
    const text = fs.readFileSync(entry, "utf8");
    const exec = fs.realpathSync(binary);
    const icon = path.join(home.data, "com.tarnwell.app", "nilora-icon.png");
    assert.equal(
      text,
      "[Desktop Entry]\nType=Application\nVersion=1.4\nName=Nilora\n" +
        `Exec=${exec}\nIcon=${icon}\nTerminal=false\nX-GNOME-Autostart-enabled=true\n`,
    );
    assert.deepEqual([...fs.readFileSync(icon).subarray(1, 4)], [...Buffer.from("PNG")]);
    assert.deepEqual(fs.readdirSync(path.dirname(entry)), ["com.tarnwell.app.desktop"]);
    await end();
  });

  test("start-up writes a removed entry again; turning the setting off removes it", async () => {
    fs.rmSync(entry);
    const pet = await start();
    // The page and its bridge come up beside the start-up, and calls are held
    // until the start-up is done: the first answer comes after its write.
    await invoke(pet, "prefs_get", {});
    assert.equal(fs.existsSync(entry), true);
    await invoke(pet, "prefs_set", { patch: { autostart: false } });
    assert.equal(fs.existsSync(entry), false);
    await invoke(pet, "prefs_set", { patch: { autostart: true } });
    assert.equal(fs.existsSync(entry), true);
    await invoke(pet, "data_delete_all", {});
    assert.equal(fs.existsSync(entry), false);
    await end();
  });
});

describe("start at sign-in refused by the system", () => {
  const home = makeHome();
  // Something in the entry's place that is no entry and cannot be replaced.
  const entry = path.join(home.config, "autostart", "com.tarnwell.app.desktop");
  fs.mkdirSync(path.join(entry, "inside"), { recursive: true });
  let running;

  after(async () => {
    if (running) {
      await running.pet.close().catch(() => {});
      await stop(running.app);
    }
    removeHome(home);
  });

  test("the first-run Yes is kept with the start off, and Nilo says once that it could not be set up", async () => {
    running = await launchOnPet(home);
    const { pet } = running;
    const bubbles = `[...document.querySelectorAll(".speech-bubble .bubble-text")].map((p) => p.textContent)`;
    const press = (label) =>
      `(() => { const b = [...document.querySelectorAll(".speech-bubble .bubble-button")].find((x) => x.textContent === ${JSON.stringify(label)}); b?.click(); return Boolean(b); })()`;
    for (const label of ["Buddy", "Yes"]) await waitUntil(async () => (await evaluate(pet, press(label))) === true, 20000);
    const notice = "Starting by myself when you sign in could not be set up. You can try again in Settings.";
    const seen = [];
    await waitUntil(async () => {
      const texts = await evaluate(pet, bubbles);
      for (const t of texts) if (seen.at(-1) !== t) seen.push(t);
      return texts.some((t) => t.startsWith("All set!"));
    }, 30000);
    assert.equal(seen.filter((t) => t === notice).length, 1, JSON.stringify(seen));
    const prefs = await invoke(pet, "prefs_get", {});
    assert.equal(prefs.onboarded, true);
    assert.equal(prefs.autostart, false);
    assert.deepEqual(fs.readdirSync(entry), ["inside"]);
  });
});
