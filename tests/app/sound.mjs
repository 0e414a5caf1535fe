// Hearing what the desktop program plays: a private PulseAudio server with a
// null sink, its monitor recorded with parec, and the sounds found in the
// recording by their energy. The desktop tests and bench/ui-sound share it.

import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { connect, freePort, homeEnvironment, invoke, launch, root, sleep, stop, waitForBridge, waitForTarget } from "./launch.mjs";

export const RATE = 24000;
const clock = () => performance.timeOrigin + performance.now();

/** The folders of the home the sound server runs in, for its clients. */
let clientEnv = {};

/**
 * Starts a PulseAudio server of its own (no shared memory, nothing but a null
 * sink and a socket in `home`'s runtime folder) and points PULSE_SERVER at it.
 */
export async function startPulse(home, sink) {
  const socket = path.join(home.runtime, "pulse", "native");
  fs.mkdirSync(path.dirname(socket), { recursive: true });
  const server = spawn(
    "pulseaudio",
    ["-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm", "-L", `module-null-sink sink_name=${sink}`,
      "-L", `module-native-protocol-unix socket=${socket}`],
    { env: { ...process.env, ...homeEnvironment(home) }, stdio: "ignore" },
  );
  // Its clients keep their cookie in the same home, not the runner's.
  clientEnv = homeEnvironment(home);
  for (let i = 0; i < 100 && !fs.existsSync(socket); i++) await sleep(100);
  if (!fs.existsSync(socket)) {
    server.kill();
    throw new Error("the private sound server did not start");
  }
  process.env.PULSE_SERVER = `unix:${socket}`;
  return server;
}

export async function stopPulse(server) {
  delete process.env.PULSE_SERVER;
  if (!server || server.exitCode !== null || server.signalCode !== null) return;
  const gone = new Promise((r) => server.once("exit", r));
  server.kill("SIGCONT");
  server.kill();
  await gone;
}

/**
 * Records the sink's monitor (24 kHz mono 16-bit) into memory. Each sample
 * gets a time on the same clock as clock(): the monitor is paced by the sink,
 * so sample k lies k / RATE after the first, and the first is placed by the
 * chunk that arrived least late.
 */
export function startRecorder(sink) {
  const child = spawn("parec", ["--raw", "--format=s16le", `--rate=${RATE}`, "--channels=1", "--latency-msec=20",
    "-d", `${sink}.monitor`], { env: { ...process.env, ...clientEnv }, stdio: ["ignore", "pipe", "ignore"] });
  const chunks = [];
  let bytes = 0;
  let origin = Infinity;
  child.stdout.on("data", (chunk) => {
    const now = clock();
    chunks.push(chunk);
    bytes += chunk.length;
    origin = Math.min(origin, now - (bytes / 2 / RATE) * 1000);
  });
  const exited = new Promise((r) => child.on("exit", r));
  return {
    /** Samples so far, so that a caller can wait for the recorder to run. */
    samples: () => Math.floor(bytes / 2),
    /** Where the recording's first sample lies on the clock, as it stands so far. */
    originMs: () => origin,
    /** The recording so far, so that a caller can wait for a sound to be heard. */
    soFar() {
      const all = Buffer.concat(chunks);
      return new Int16Array(all.buffer.slice(all.byteOffset, all.byteOffset + 2 * Math.floor(all.length / 2)));
    },
    async stop() {
      child.kill("SIGINT");
      await exited;
      const all = Buffer.concat(chunks);
      const pcm = new Int16Array(Math.floor(all.length / 2));
      for (let i = 0; i < pcm.length; i++) pcm[i] = all.readInt16LE(2 * i);
      return { pcm, originMs: origin };
    },
  };
}

/**
 * Runs the program once on `home` to finish the first run and switch every
 * voice moment off, so that the pet page says nothing of its own and every
 * sound heard later is one that was asked for.
 */
export async function prepareQuietPet(home) {
  const port = await freePort();
  const app = launch(home, port);
  let client;
  try {
    client = await connect(port, await waitForTarget(port, "nilo://app/pet.html", app));
    await waitForBridge(client);
    const moments = Object.fromEntries(["reminders", "breaks", "questions", "news", "touch", "drops"].map((m) => [m, false]));
    await invoke(client, "prefs_set", { patch: { onboarded: true, voiceMoments: moments } });
  } finally {
    await client?.close().catch(() => {});
    await stop(app);
  }
}

/** Waits until the recorder delivers samples (the monitor is up). */
export async function recorderRunning(recorder, limitMs = 10000) {
  const deadline = Date.now() + limitMs;
  while (recorder.samples() < RATE / 10) {
    if (Date.now() > deadline) throw new Error("the recorder heard nothing from the sink's monitor");
    await sleep(50);
  }
}

export { clock };

const WINDOW = RATE / 100; // 10 ms
const THRESHOLD = 60; // RMS of a window that counts as sound, about -55 dBFS
const MERGE = 4; // windows of quiet that still belong to the same burst

/**
 * The stretches of sound in `pcm`, as [{start, end}] in samples: windows of
 * 10 ms whose RMS is above the threshold, with gaps of up to 40 ms closed.
 */
export function bursts(pcm) {
  const out = [];
  let open = null;
  let quiet = 0;
  for (let w = 0; w * WINDOW < pcm.length; w++) {
    let sum = 0;
    const end = Math.min(pcm.length, (w + 1) * WINDOW);
    for (let i = w * WINDOW; i < end; i++) sum += pcm[i] * pcm[i];
    const loud = Math.sqrt(sum / (end - w * WINDOW)) > THRESHOLD;
    if (loud) {
      if (!open) open = { start: w * WINDOW, end };
      open.end = end;
      quiet = 0;
    } else if (open && ++quiet > MERGE) {
      out.push(open);
      open = null;
    }
  }
  if (open) out.push(open);
  return out;
}

/** The span from the first burst's start to the last one's end, in samples (0 for silence). */
export function span(pcm) {
  const b = bursts(pcm);
  return b.length ? b[b.length - 1].end - b[0].start : 0;
}

/** A voice clip's samples as the program plays them at `volume` (0 to 100). */
export function clipSamples(name, volume) {
  const wav = fs.readFileSync(path.join(root, "build/generated/voice", `${name}.wav`));
  const n = wav.readUInt32LE(40) / 2;
  const out = new Int16Array(n);
  for (let i = 0; i < n; i++) out[i] = Math.trunc((wav.readInt16LE(44 + 2 * i) * volume) / 100);
  return out;
}

const tones = JSON.parse(fs.readFileSync(path.join(root, "web/shared/voice/tones.json"), "utf8"));

/** An interface tone's samples as the program synthesises and plays them at `volume`. */
export function toneSamples(name, volume) {
  const notes = tones[name];
  if (!notes) throw new Error(`no tone ${name}`);
  const length = 24 * Math.max(...notes.map((n) => n.at + n.ms));
  const buf = new Float64Array(length);
  for (const { hz, at, ms, gain } of notes) {
    const n = 24 * ms;
    for (let i = 0; i < n && 24 * at + i < length; i++) {
      const t = i / RATE;
      const p = i / n;
      const wave = (Math.sin(2 * Math.PI * hz * t) + 0.2 * Math.sin(4 * Math.PI * hz * t)) / 1.2;
      buf[24 * at + i] += gain * 0.3 * (1 - p) * Math.exp(-4.5 * p) * Math.min(i / 96, 1) * wave;
    }
  }
  return Int16Array.from(buf, (v) => Math.trunc((Math.trunc(Math.max(-1, Math.min(1, v)) * 32767) * volume) / 100));
}
