// The X server going away (a logout, a crashed or killed server) ends the
// program the way SIGTERM does: it exits on its own within seconds, with no
// abort and no core, after its own shutdown (the pet's last place is stored),
// and every write it acknowledged is in the database. Each case runs on an
// X server of its own, which it ends. Needs Xvfb and xdotool.

import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import path from "node:path";
import { test } from "node:test";

import { connect, evaluate, freePort, invokeResult, launch, makeHome, removeHome, root, startX, stop, waitForBridge, waitForTarget, waitUntil } from "./launch.mjs";

const PET = "nilo://app/pet.html";

// What the database holds, read by the harness once the program has gone.
async function readBack(home, calls) {
  const harness = spawn(path.join(root, "build/nilora-harness"), ["--data-dir", path.join(home.data, "com.tarnwell.app")], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  let out = "";
  harness.stdout.on("data", (d) => (out += d));
  const ended = new Promise((resolve) => harness.on("exit", resolve));
  for (const c of calls) harness.stdin.write(`${JSON.stringify({ call: c, args: {} })}\n`);
  harness.stdin.end();
  assert.equal(await ended, 0, out);
  return out
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line))
    .filter((answer) => "ok" in answer || "error" in answer)
    .map((answer) => answer.ok);
}

const cases = [
  { signal: "SIGTERM", writing: false },
  { signal: "SIGKILL", writing: false },
  { signal: "SIGTERM", writing: true },
  { signal: "SIGKILL", writing: true },
];

for (const { signal, writing } of cases) {
  test(`an X server ended with ${signal} while the program ${writing ? "writes" : "idles"}: a clean exit with its shutdown, no acknowledged write lost`, { timeout: 180_000 }, async () => {
    const { server, display } = await startX();
    const home = makeHome();
    const port = await freePort();
    const app = launch(home, port, { DISPLAY: display, QT_QPA_PLATFORM: "xcb" });
    let client;
    const acknowledged = [];
    const writers = [];
    try {
      client = await connect(port, await waitForTarget(port, PET, app));
      await waitForBridge(client);
      const prefs = async () => (await invokeResult(client, "prefs_get")).ok;
      // The position keeper's first pass writes the start place down.
      await waitUntil(async () => (await prefs())?.petPosition != null, 60_000);

      // The user drags the pet along the floor; the program sees the move (the
      // page reports it) and stores it on its way out, if no pass has yet.
      await waitUntil(async () => (await evaluate(client, "document.visibilityState")) === "visible");
      // A move in the pet's first second on screen counts only once the
      // window system has been asked where the window stands (a frame being
      // set up can leave a wrong first place); the user drags a pet that has
      // stood there a moment. The page turned visible after the window showed.
      const visibleAt = Date.now();
      await waitUntil(() => Date.now() - visibleAt > 1500);
      const top = await evaluate(client, "window.screenY");
      const id = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Nilo$"], { env: { ...process.env, DISPLAY: display }, encoding: "utf8" })
        .trim()
        .split("\n")[0];
      execFileSync("xdotool", ["windowmove", id, "310", String(top)], { env: { ...process.env, DISPLAY: display } });
      const place = `JSON.stringify([window.screenX, window.screenY + window.outerHeight])`;
      await waitUntil(async () => JSON.parse(await evaluate(client, place))[0] === 310);
      const moved = JSON.parse(await evaluate(client, place));

      if (writing) {
        // Four callers at once, each writing reminders one after another
        // until the program is gone; an answered call is an acknowledged write.
        for (let w = 0; w < 4; w++) {
          writers.push(
            (async () => {
              for (let i = 0; ; i++) {
                let answer;
                try {
                  answer = await invokeResult(client, "reminder_create", { text: `write ${w}.${i}`, due: "2099-01-01T09:00", repeat: null, afterCall: false });
                } catch {
                  return; // the page went with the program
                }
                if (answer.error) return;
                acknowledged.push(answer.ok.id);
              }
            })(),
          );
        }
        await waitUntil(() => acknowledged.length >= 20, 30_000);
      }

      const killedAt = Date.now();
      server.kill(signal);
      const status = await Promise.race([app.exited, new Promise((r) => setTimeout(() => r("still running"), 5000))]);
      assert.notEqual(status, "still running", `the program outlived its X server by 5 s:\n${app.output}`);
      console.log(`# exited ${Date.now() - killedAt} ms after the X server's ${signal}: ${JSON.stringify(status)}`);
      assert.equal(status.signal, null, app.output);
      assert.doesNotMatch(app.output, /terminate called|Aborted|core dumped/);
      // The whole shutdown ran: none of the threads it waits for was the one
      // that saw the loss first and went on to end the process itself.
      assert.doesNotMatch(app.output, /shutdown did not finish in time/);
      // A call cut off by the exit is answered as failed once the page's connection closes.
      await Promise.race([Promise.all(writers), new Promise((r) => setTimeout(r, 10_000))]);

      const [stored, active] = await readBack(home, ["prefs_get", "reminders_active"]);
      const kept = new Set(active.map((r) => r.id));
      const lost = acknowledged.filter((x) => !kept.has(x));
      assert.deepEqual(lost, [], `${lost.length} of ${acknowledged.length} acknowledged writes missing`);
      if (writing) console.log(`# ${acknowledged.length} acknowledged writes, all stored`);
      // The shutdown ran: the pet's last place is kept for the next start.
      assert.deepEqual(stored.petPosition, moved);
    } finally {
      await client?.close().catch(() => {});
      if (!app.exitStatus) await stop(app);
      if (server.exitCode === null && server.signalCode === null) server.kill("SIGKILL");
      await server.exited;
      removeHome(home);
    }
  });
}
