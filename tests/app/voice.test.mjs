// The robot's voice on the real desktop: played through the pet page's bridge
// into a private PulseAudio server's null sink, and answered with the sound
// sentence when there is no server at all. Needs a display (scripts/test-app.sh).

import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { connect, evaluate, freePort, launch, makeHome, removeHome, stop, waitForBridge, waitForTarget } from "./launch.mjs";

const PET = "nilo://app/pet.html";
const havePulse = spawnSync("sh", ["-c", "command -v pulseaudio && command -v parecord"]).status === 0;

async function withProgram(home, body) {
  const port = await freePort();
  const app = launch(home, port);
  let client;
  try {
    client = await connect(port, await waitForTarget(port, PET, app));
    await waitForBridge(client);
    await body(client);
  } finally {
    await client?.close().catch(() => {});
    await stop(app);
  }
}

const playHello = `(async () => { try { return JSON.stringify(await (await window.__NILORA_BRIDGE__).invoke("voice_play", { clip: "hello", kind: "message" })); } catch (e) { return "error:" + e; } })()`;

test("without a sound server the program starts and voice_play answers the sentence", async () => {
  const home = makeHome();
  process.env.PULSE_SERVER = path.join(home.dir, "no-server");
  try {
    await withProgram(home, async (client) => {
      assert.equal(await evaluate(client, playHello), "error:Nilo's voice couldn't play. Check your sound output.");
    });
  } finally {
    delete process.env.PULSE_SERVER;
    removeHome(home);
  }
});

test("voice_play reaches a PulseAudio null sink", { skip: !havePulse && "pulseaudio is not installed" }, async () => {
  const home = makeHome();
  const pulseDir = path.join(home.runtime, "pulse");
  fs.mkdirSync(pulseDir, { recursive: true });
  const socket = path.join(pulseDir, "native");
  const server = spawn(
    "pulseaudio",
    ["-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm", "-L", "module-null-sink sink_name=nilora_test",
      "-L", `module-native-protocol-unix socket=${socket}`],
    { env: { ...process.env, XDG_RUNTIME_DIR: home.runtime, HOME: home.dir }, stdio: "ignore" },
  );
  const recording = path.join(home.dir, "out.raw");
  let recorder;
  try {
    for (let i = 0; i < 100 && !fs.existsSync(socket); i++) await new Promise((r) => setTimeout(r, 100));
    assert.ok(fs.existsSync(socket), "the private sound server started");
    process.env.PULSE_SERVER = `unix:${socket}`;
    recorder = spawn("parecord", ["--raw", "--format=s16le", "--rate=24000", "--channels=1", "-d", "nilora_test.monitor", recording],
      { env: { ...process.env }, stdio: "ignore" });
    await withProgram(home, async (client) => {
      assert.equal(await evaluate(client, playHello), "true");
      await new Promise((r) => setTimeout(r, 3500));
    });
    recorder.kill("SIGINT");
    await new Promise((r) => recorder.on("exit", r));
    const pcm = fs.readFileSync(recording);
    let peak = 0;
    for (let i = 0; i + 1 < pcm.length; i += 2) peak = Math.max(peak, Math.abs(pcm.readInt16LE(i)));
    assert.ok(peak > 1000, `the sink's monitor heard the clip (peak ${peak})`);
  } finally {
    delete process.env.PULSE_SERVER;
    recorder?.kill();
    server.kill();
    removeHome(home);
  }
});
