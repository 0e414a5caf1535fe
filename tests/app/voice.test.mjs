// The robot's voice and the interface tones on the real desktop, as a
// listener hears them: played through the pet page's bridge into a private
// PulseAudio server's null sink whose monitor is recorded, and answered with
// the sound sentence when there is no server at all. Needs a display
// (scripts/test-app.sh). NILORA_KEEP_RECORDING=FILE keeps the recording of
// the long run, with the calls' times, as JSON.

import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { connect, evaluate, freePort, instancesOn, invoke, launch, makeHome, processTree, removeHome, sleep, stop, waitForBridge, waitForTarget, waitUntil } from "./launch.mjs";
import { RATE, bursts, clipSamples, prepareQuietPet, recorderRunning, span, startPulse, startRecorder, stopPulse, toneSamples } from "./sound.mjs";

const PET = "nilo://app/pet.html";
const havePulse = spawnSync("sh", ["-c", "command -v pulseaudio && command -v parec"]).status === 0;
const noPulse = !havePulse && "pulseaudio is not installed";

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

// Runs the steps in the page, one after the other, each `gap` ms after the
// one before; answers each step's time (on the clock of sound.mjs) and answer.
// A step that waits for the pet to be seen again does so before its gap.
async function runInPage(client, steps) {
  const text = await evaluate(
    client,
    `(async () => {
       const bridge = await window.__NILORA_BRIDGE__;
       const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
       const out = [];
       for (const s of ${JSON.stringify(steps)}) {
         const at = performance.timeOrigin + performance.now();
         let answer;
         try { answer = await bridge.invoke(s.command, s.args); } catch (e) { answer = "error:" + e; }
         out.push({ at, answer });
         if (s.untilVisible) {
           while (document.visibilityState !== "visible") await sleep(50);
           await sleep(300);
         }
         await sleep(s.gap);
       }
       return JSON.stringify(out);
     })()`,
  );
  return JSON.parse(text);
}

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

test("voice_play reaches a PulseAudio null sink", { skip: noPulse }, async () => {
  const home = makeHome();
  let server;
  let recorder;
  try {
    server = await startPulse(home, "nilora_test");
    recorder = startRecorder("nilora_test");
    await recorderRunning(recorder);
    const loudest = (pcm) => pcm.reduce((peak, s) => Math.max(peak, Math.abs(s)), 0);
    await withProgram(home, async (client) => {
      assert.equal(await evaluate(client, playHello), "true");
      // The program runs until the clip is heard: the stream, the server and
      // the recorder each take their time on a loaded machine.
      await waitUntil(() => loudest(recorder.soFar()) > 1000, 15000);
    });
    const { pcm } = await recorder.stop();
    recorder = null;
    const peak = loudest(pcm);
    assert.ok(peak > 1000, `the sink's monitor heard the clip (peak ${peak})`);
  } finally {
    if (recorder) await recorder.stop();
    await stopPulse(server);
    removeHome(home);
  }
});

// Calls at gaps from 0.3 s to 5 s: tones alone, clips alone, a tone inside a
// clip's pause, a refused reaction, a stopped clip, a clip cut by hiding the
// pet, calls from the hidden pet, and a stream that closed in a long quiet.
const VOLUME = 65;
const plan = [
  { ui: "tap", gap: 300 },
  { ui: "open", gap: 400 },
  { ui: "done", gap: 600 },
  { clip: "hello", gap: 1000 },
  { clip: "happy", kind: "reaction", gap: 2600, expect: false }, // 1 s after a clip started
  { ui: "send", gap: 400 },
  { ui: "skip", gap: 500 },
  // "curious" is silent from 0.6 s to 1.25 s: the tap sounds there, inside it.
  { clip: "curious", gap: 850 },
  { ui: "tap", gap: 2700, inside: true },
  { ui: "snooze", gap: 5000 },
  { clip: "sleepy2", gap: 4000 },
  { ui: "undo", gap: 300 },
  { ui: "tap", gap: 300 },
  { clip: "care", kind: "preview", gap: 1000 },
  { command: "voice_stop", gap: 2500, stops: true },
  { clip: "love", gap: 1000 },
  { command: "pet_hide", gap: 500, stops: true },
  { clip: "hello", gap: 400, expect: false },
  { ui: "tap", gap: 300, expect: false },
  { command: "pet_show", gap: 200, untilVisible: true },
  { ui: "done", gap: 800 },
  { clip: "surprised2", gap: 3000 },
  { ui: "tap", gap: 400 },
  { clip: "hello2", kind: "reaction", gap: 3500 },
  { ui: "send", gap: 1500 },
];

const stepOf = (p) =>
  p.ui
    ? { command: "ui_sound", args: { sound: p.ui }, gap: p.gap }
    : p.clip
      ? { command: "voice_play", args: { clip: p.clip, kind: p.kind ?? "message" }, gap: p.gap }
      : { command: p.command, args: {}, gap: p.gap, untilVisible: p.untilVisible };

const sec = (samples) => (samples / RATE).toFixed(3);

test("every sound that answered true is heard in full, in order, and nothing else", { skip: noPulse }, async () => {
  const home = makeHome();
  let server;
  let recorder;
  try {
    server = await startPulse(home, "nilora_test");
    await prepareQuietPet(home);
    recorder = startRecorder("nilora_test");
    await recorderRunning(recorder);
    let done;
    await withProgram(home, async (client) => {
      done = await runInPage(client, plan.map(stepOf));
    });
    const { pcm, originMs } = await recorder.stop();
    recorder = null;
    if (process.env.NILORA_KEEP_RECORDING)
      fs.writeFileSync(process.env.NILORA_KEEP_RECORDING, JSON.stringify({ originMs, done, pcm: Buffer.from(pcm.buffer).toString("base64") }));

    const calls = plan.map((p, i) => ({ ...p, ...done[i] }));
    const counted = calls.filter((c) => c.ui || c.clip);
    assert.ok(counted.length >= 20);
    for (const c of counted) assert.equal(c.answer, c.expect ?? true, `${c.ui ?? c.clip} answered`);

    const at = (ms) => Math.round(((ms - originMs) / 1000) * RATE);
    const found = bursts(pcm);
    const used = new Set();
    const heard = calls.filter((c) => c.answer === true && !c.inside);
    for (let i = 0; i < heard.length; i++) {
      const c = heard[i];
      const name = c.ui ?? c.clip;
      const source = c.ui ? toneSamples(c.ui, VOLUME) : clipSamples(c.clip, VOLUME);
      const expected = span(source);
      const next = calls.slice(calls.indexOf(c) + 1);
      const stopper = next.find((n) => n.stops);
      const stopped = c.clip && stopper && stopper.at < (heard[i + 1]?.at ?? Infinity);
      const first = found.findIndex((b, k) => !used.has(k) && b.start >= at(c.at - 50));
      assert.ok(first >= 0, `${name} (called ${sec(at(c.at))} s into the recording) was heard`);
      for (let k = 0; k < first; k++)
        assert.ok(used.has(k), `no sound at ${sec(found[k].start)} s: nobody asked for one before ${name}`);
      const onset = found[first].start;
      if (heard[i + 1]) assert.ok(onset < at(heard[i + 1].at + 1000), `${name} (called ${sec(at(c.at))} s into the recording) was heard`);
      const limit = onset + (stopped ? at(stopper.at) - at(c.at) + RATE * 0.8 : expected + RATE * 0.1);
      let last = first;
      for (let k = first; k < found.length && found[k].start <= limit; k++) {
        used.add(k);
        last = k;
      }
      const length = found[last].end - onset;
      const shape = (list, from) => list.map((b) => `${sec(b.start - from)}-${sec(b.end - from)}`).join(" ");
      const detail = `heard ${shape(found.slice(first, last + 1), onset)}; played ${shape(bursts(source), bursts(source)[0]?.start ?? 0)}`;
      if (stopped) {
        assert.ok(length < expected - RATE * 0.8, `${name} ended at ${stopper.command}: heard ${sec(length)} s of ${sec(expected)} s (${detail})`);
      } else {
        assert.ok(Math.abs(length - expected) <= RATE * 0.1, `${name} at ${sec(onset)} s heard for ${sec(length)} s, ${sec(expected)} s expected (${detail})`);
      }
      // The tone called inside a clip sounds in that clip's pause.
      const inside = calls[calls.indexOf(c) + 1];
      if (inside?.inside) {
        const tone = found.slice(first, last + 1).some((b) => b.start > onset + RATE * 0.58 && b.start < onset + RATE * 1.19);
        assert.ok(tone, `the ${inside.ui} inside ${name} was heard in its pause`);
      }
    }
    for (let k = 0; k < found.length; k++)
      assert.ok(used.has(k), `no sound at ${sec(found[k].start)} s: nobody asked for one (${heard.length} sounds expected)`);
  } finally {
    if (recorder) await recorder.stop();
    await stopPulse(server);
    removeHome(home);
  }
});

// A sound server that stops answering must hold up neither the commands nor
// the GUI thread (which hides the pet and stops the voice with it).
test("a sound server that stops answering holds nothing up", { skip: noPulse }, async () => {
  const home = makeHome();
  let server;
  try {
    server = await startPulse(home, "nilora_test");
    await prepareQuietPet(home);
    await withProgram(home, async (client) => {
      assert.equal(await invoke(client, "voice_play", { clip: "hello", kind: "message" }), true);
      server.kill("SIGSTOP");
      try {
        const answers = JSON.parse(
          await evaluate(
            client,
            `(async () => {
               const bridge = await window.__NILORA_BRIDGE__;
               const out = [];
               for (const [command, args] of ${JSON.stringify([
                 ["ui_sound", { sound: "tap" }],
                 ["voice_play", { clip: "care", kind: "message" }],
                 ["ui_sound", { sound: "done" }],
                 ["voice_stop", {}],
                 ["pet_hide", {}],
                 ["pet_show", {}],
                 ["ui_sound", { sound: "send" }],
                 ["prefs_get", {}],
               ])}) {
                 const late = new Promise((r) => setTimeout(() => r("no answer within 5 s"), 5000));
                 const answer = await Promise.race([bridge.invoke(command, args).then(() => "answered", (e) => "error:" + e), late]);
                 out.push(command + ": " + answer);
               }
               return JSON.stringify(out);
             })()`,
          ),
        );
        for (const a of answers) assert.match(a, /: answered$/);
      } finally {
        server.kill("SIGCONT");
      }
      // The server is back: sounds play again once it answers.
      await waitUntil(async () => (await invoke(client, "ui_sound", { sound: "tap" })) === true, 20_000, 250);
    });
  } finally {
    await stopPulse(server);
    removeHome(home);
  }
});

// Six tones at once, a settings read 0.2 s later and hiding the pet, timed in
// the page: answers from the program itself, whatever the sound server does.
async function timedCalls(client) {
  return JSON.parse(
    await evaluate(
      client,
      `(async () => {
         const bridge = await window.__NILORA_BRIDGE__;
         const timed = (command, args) => {
           const t0 = performance.now();
           const done = (answer) => ({ command, answer, ms: performance.now() - t0 });
           return bridge.invoke(command, args).then(done, (e) => done("error:" + e));
         };
         const sounds = ["tap", "open", "send", "done", "skip", "undo"].map((sound) => timed("ui_sound", { sound }));
         await new Promise((r) => setTimeout(r, 200));
         const rest = [timed("prefs_get", {}), timed("pet_hide", {})];
         return JSON.stringify((await Promise.all([...sounds, ...rest])).map((a) => ({ ...a, answer: typeof a.answer === "object" ? "settings" : a.answer })));
       })()`,
    ),
  );
}

// A sound server that hangs before the program has played anything (after
// the program connected, or before it started) holds up neither the commands,
// nor the connection they share, nor the GUI thread that hides the pet.
test("a sound server that hangs before the first sound holds nothing up", { skip: noPulse }, async () => {
  for (const stoppedBeforeStart of [false, true]) {
    const home = makeHome();
    let server;
    try {
      server = await startPulse(home, "nilora_test");
      await prepareQuietPet(home);
      if (stoppedBeforeStart) server.kill("SIGSTOP");
      await withProgram(home, async (client) => {
        server.kill("SIGSTOP");
        const answers = await timedCalls(client);
        const where = stoppedBeforeStart ? "stopped before start-up" : "stopped after start-up";
        // A call that waited on the server would answer only after the
        // program gave up on it (its connection's limit of 5 s) or not at
        // all while the server stays stopped; on a loaded machine a plain
        // call has taken up to a few seconds.
        for (const a of answers) {
          assert.ok(a.ms < 4500, `${where}: ${a.command} answered after ${Math.round(a.ms)} ms`);
          assert.ok(!String(a.answer).startsWith("error:"), `${where}: ${a.command} answered ${a.answer}`);
        }
      });
    } finally {
      server?.kill("SIGCONT");
      await stopPulse(server);
      removeHome(home);
    }
  }
});

// Calls "done" every 600 ms from the moment a new server runs until three
// answered true (at most 10 s), and answers the calls with their answers.
async function callUntilHeard(client) {
  return JSON.parse(
    await evaluate(
      client,
      `(async () => {
         const bridge = await window.__NILORA_BRIDGE__;
         const out = [];
         const end = performance.now() + 10000;
         while (performance.now() < end && out.filter((c) => c.answer === true).length < 3) {
           let answer;
           try { answer = await bridge.invoke("ui_sound", { sound: "done" }); } catch (e) { answer = "error:" + e; }
           out.push({ at: performance.now(), answer });
           await new Promise((r) => setTimeout(r, 600));
         }
         return JSON.stringify(out);
       })()`,
    ),
  );
}

// Restarted sound servers, and one that starts only after the program: the
// program finds the new one by itself, sound is heard again within 10 s, and
// a call that answered true was heard.
test("sound comes back from a restarted or late sound server", { skip: noPulse }, async () => {
  for (const late of [false, true]) {
    const home = makeHome();
    const socket = path.join(home.runtime, "pulse", "native");
    let server;
    let recorder;
    try {
      if (late) {
        await prepareQuietPet(home);
        process.env.PULSE_SERVER = `unix:${socket}`;
      } else {
        server = await startPulse(home, "nilora_test");
        await prepareQuietPet(home);
      }
      await withProgram(home, async (client) => {
        const what = late ? "a server started after the program" : "a restarted server";
        if (late) {
          assert.equal(await invoke(client, "ui_sound", { sound: "tap" }), false, "no server yet: no sound");
        } else {
          assert.equal(await invoke(client, "ui_sound", { sound: "tap" }), true);
          const gone = new Promise((r) => server.once("exit", r));
          server.kill("SIGKILL");
          await gone;
          fs.rmSync(socket, { force: true });
          await waitUntil(async () => (await invoke(client, "ui_sound", { sound: "tap" })) === false, 10000, 200);
        }
        server = await startPulse(home, "nilora_test");
        recorder = startRecorder("nilora_test");
        await recorderRunning(recorder);
        const calls = await callUntilHeard(client);
        const heard = calls.filter((c) => c.answer === true);
        assert.equal(heard.length, 3, `${what}: sounds again within 10 s (${JSON.stringify(calls.map((c) => c.answer))})`);
        for (const c of calls) assert.ok(c.answer === true || c.answer === false, `${what}: ${c.answer}`);
        // Every call that answered true is heard; then a second more of the
        // recording shows that nothing else is.
        const tones = (pcm) => bursts(pcm).filter((b) => b.end - b.start > RATE * 0.1);
        await waitUntil(() => tones(recorder.soFar()).length >= heard.length, 10000);
        const upTo = recorder.samples() + RATE;
        await waitUntil(() => recorder.samples() >= upTo, 10000);
        const { pcm } = await recorder.stop();
        recorder = null;
        const found = tones(pcm);
        assert.equal(found.length, heard.length, `${what}: every call that answered true was heard, and nothing else`);
      });
    } finally {
      if (recorder) await recorder.stop();
      await stopPulse(server);
      removeHome(home);
    }
  }
});

// The pet menu's Quiet row plays a tap and turns quiet mode on with the same
// click; hiding the pet and voice_stop come as quickly. None of them cuts a
// tap the listener has not heard yet; each cuts a clip at once.
test("a stop right after a tap lets the tap be heard in full, and cuts a clip", { skip: noPulse }, async () => {
  const stops = [
    { command: "voice_stop" },
    { command: "dnd_set", args: { on: true }, after: { command: "dnd_set", args: { on: false } } },
    { command: "pet_hide", after: { command: "pet_show", untilVisible: true } },
  ];
  const plan = [];
  for (const stop of stops) {
    for (const delay of [0, 60, 150]) plan.push({ sound: { command: "ui_sound", args: { sound: "tap" } }, delay, stop });
    plan.push({ sound: { command: "voice_play", args: { clip: "hello", kind: "message" } }, delay: 400, stop, clip: true });
  }
  const steps = plan.flatMap((p) => [
    { ...p.sound, gap: p.delay },
    { command: p.stop.command, args: p.stop.args ?? {}, gap: p.stop.after ? 0 : 1200 },
    ...(p.stop.after ? [{ ...p.stop.after, args: p.stop.after.args ?? {}, gap: 1200 }] : []),
  ]);
  const home = makeHome();
  let server;
  let recorder;
  try {
    server = await startPulse(home, "nilora_test");
    await prepareQuietPet(home);
    recorder = startRecorder("nilora_test");
    await recorderRunning(recorder);
    let done;
    await withProgram(home, async (client) => {
      done = await runInPage(client, steps);
    });
    const { pcm } = await recorder.stop();
    recorder = null;
    const answers = done.filter((d, i) => steps[i].command === "ui_sound" || steps[i].command === "voice_play");
    for (const a of answers) assert.equal(a.answer, true);
    const found = bursts(pcm);
    assert.equal(found.length, plan.length, `one sound for each call: ${found.map((b) => sec(b.end - b.start)).join(" ")}`);
    const tap = span(toneSamples("tap", VOLUME));
    for (const [i, p] of plan.entries()) {
      const length = found[i].end - found[i].start;
      const what = `${p.clip ? "hello" : "tap"} with ${p.stop.command} ${p.delay} ms after`;
      if (p.clip) assert.ok(length < RATE * (p.delay / 1000 + 0.5), `${what}: heard ${sec(length)} s`);
      else assert.ok(Math.abs(length - tap) <= RATE * 0.03, `${what}: heard ${sec(length)} s of ${sec(tap)} s`);
    }
  } finally {
    if (recorder) await recorder.stop();
    await stopPulse(server);
    removeHome(home);
  }
});

// The first two cores this process may run on.
function twoCores() {
  const list = execFileSync("taskset", ["-cp", String(process.pid)], { encoding: "utf8" }).split(":").pop().trim();
  const cores = list.split(",").flatMap((part) => {
    const [from, to = from] = part.split("-").map(Number);
    return Array.from({ length: to - from + 1 }, (_, i) => from + i);
  });
  return cores.slice(0, 2);
}

// A loaded machine: the program (`program`'s PID: every thread of every
// process it runs) held to two cores, each of which runs a busy loop. Answers
// a function that ends the loops.
function loadTwoCores(program) {
  const cores = twoCores();
  for (const pid of processTree(program)) {
    try {
      execFileSync("taskset", ["-a", "-p", "-c", cores.join(","), String(pid)], { stdio: "ignore" });
    } catch {
      // gone meanwhile
    }
  }
  // Each in a session of its own, as another program's work is: the
  // scheduler then shares a core between the loop and the whole program.
  const loops = cores.map((core) =>
    spawn("taskset", ["-c", String(core), "sh", "-c", "while :; do :; done"], { stdio: "ignore", detached: true }),
  );
  return () => {
    for (const loop of loops) loop.kill("SIGKILL");
  };
}

// A voice clip is silent within a quarter of a second of each way of stopping
// it, on a machine whose two cores the program runs on each run a busy loop:
// the sound output's thread may wake late there, and the clip must not go on
// from what the sound server already holds.
test("a voice clip is silent within 250 ms of voice_stop, dnd_set on and pet_hide, on two busy cores", { skip: noPulse }, async () => {
  const stops = [
    [{ command: "voice_stop", args: {}, gap: 0 }],
    [{ command: "dnd_set", args: { on: true }, gap: 0 }, { command: "dnd_set", args: { on: false }, gap: 0 }],
    [{ command: "pet_hide", args: {}, gap: 0 }, { command: "pet_show", args: {}, gap: 0, untilVisible: true }],
  ];
  const home = makeHome();
  let server;
  let recorder;
  let unload = () => {};
  try {
    server = await startPulse(home, "nilora_test");
    await prepareQuietPet(home);
    recorder = startRecorder("nilora_test");
    await recorderRunning(recorder);
    const loud = (pcm, from) => bursts(pcm.subarray(from)).length > 0;
    const late = [];
    const silentAfter = [];
    await withProgram(home, async (client) => {
      unload = loadTwoCores(instancesOn(home)[0]);
      for (const [stop, ...after] of stops) {
        for (let round = 0; round < 3; round++) {
          const before = recorder.samples();
          assert.equal(await invoke(client, "voice_play", { clip: "hello", kind: "message" }), true);
          // Stopped while the clip is heard, a little later each round.
          await waitUntil(() => loud(recorder.soFar(), before), 15000);
          const heardFrom = recorder.samples();
          await waitUntil(() => recorder.samples() >= heardFrom + RATE * (0.2 + 0.15 * round), 15000);
          const [{ at }] = await runInPage(client, [stop]);
          if (after.length) await runInPage(client, after);
          // The recording up to 0.7 s after the stop.
          const stopAt = Math.round(((at - recorder.originMs()) / 1000) * RATE);
          await waitUntil(() => recorder.samples() >= stopAt + RATE * 0.7, 15000);
          const found = bursts(recorder.soFar().subarray(0, stopAt + Math.round(RATE * 0.7)));
          const end = found.length ? found[found.length - 1].end : 0;
          const ms = Math.round(((end - stopAt) / RATE) * 1000);
          silentAfter.push(`${stop.command} ${ms} ms`);
          if (ms > 250) late.push(`${stop.command} ${ms} ms`);
        }
      }
      unload();
    });
    assert.deepEqual(late, [], `the clip went on after its stop (silent after: ${silentAfter.join(", ")})`);
  } finally {
    unload();
    if (recorder) await recorder.stop();
    await stopPulse(server);
    removeHome(home);
  }
});
