// Start at sign-in in the running program: the XDG autostart entry appears
// once the first-run question is answered Yes, names this very executable,
// is written again at every start-up, and goes when the setting is turned
// off or all data is deleted. The configuration folder is the test home's.
// Needs a display (scripts/test-app.sh starts Xvfb).

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, describe, test } from "node:test";

import { binary, invoke, launchOnPet, makeHome, removeHome, stop } from "./launch.mjs";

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
