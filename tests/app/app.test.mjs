// The desktop program as a whole: start-up on an empty data folder, the pet
// page through the app scheme and the bridge, one instance per user, and the
// guards around our pages. Needs a display (scripts/test-app.sh starts Xvfb).

import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  binary,
  connect,
  evaluate,
  finishOnboarding,
  freePort,
  homeEnvironment,
  instancesOn,
  launch,
  makeHome,
  processTree,
  readBack,
  removeHome,
  root,
  stop,
  until,
  waitForBridge,
  waitForTarget,
} from "./launch.mjs";
import { windowTree, windowsOfProcess } from "./x11.mjs";

const PET = "nilo://app/pet.html";

describe("the desktop program", () => {
  let home, port, app, client;

  before(async () => {
    assert.ok(process.env.DISPLAY, "these tests need a display: run them through scripts/test-app.sh");
    home = makeHome();
    port = await freePort();
    app = launch(home, port);
    const target = await waitForTarget(port, PET, app);
    client = await connect(port, target);
    await waitForBridge(client);
    await finishOnboarding(client);
  });

  after(async () => {
    await client?.close().catch(() => {});
    if (app) await stop(app);
    if (home) removeHome(home);
  });

  test("a first start creates and migrates the database and answers through the pet page's bridge", async () => {
    assert.ok(fs.existsSync(path.join(home.data, "com.tarnwell.app", "quillmate.sqlite3")));
    const status = await evaluate(
      client,
      `(async () => JSON.stringify(await (await window.__NILORA_BRIDGE__).invoke("db_status", {})))()`,
    );
    assert.equal(status, '{"schemaVersion":19}');

    const failure = await evaluate(
      client,
      `(async () => { try { await (await window.__NILORA_BRIDGE__).invoke("db_statu", {}); return "answered"; }
                      catch (e) { return typeof e + ":" + e; } })()`,
    );
    assert.match(failure, /^string:.*db_statu/);

    // The page itself was served from the embedded files and ran its script.
    assert.equal(await evaluate(client, `location.href`), PET);
    assert.equal(await evaluate(client, `document.getElementById("root") !== null`), true);
  });

  test("the page carries the policy with every script's hash, and an inline script does not run", async () => {
    const dist = path.join(root, "web", "dist");
    const hashes = [];
    const walk = (dir) => {
      for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
        const p = path.join(dir, e.name);
        if (e.isDirectory()) walk(p);
        else if (e.name.endsWith(".js"))
          hashes.push(`'sha256-${crypto.createHash("sha256").update(fs.readFileSync(p)).digest("base64")}'`);
      }
    };
    walk(dist);
    hashes.sort();
    const policy = await evaluate(
      client,
      `document.querySelector('meta[http-equiv="Content-Security-Policy"]').getAttribute("content")`,
    );
    const directives = Object.fromEntries(
      policy.split("; ").map((d) => [d.split(" ")[0], d.split(" ").slice(1).join(" ")]),
    );
    assert.equal(directives["script-src"], ["'self'", ...hashes].join(" "));
    assert.equal(directives["style-src-attr"], "'unsafe-inline'");
    assert.equal(directives["default-src"], "'self'");
    assert.equal(directives["img-src"], "'self' data:");

    const ran = await evaluate(
      client,
      `(() => { const s = document.createElement("script"); s.textContent = "window.__inlineRan = true";
                document.head.appendChild(s); return window.__inlineRan === true; })()`,
    );
    assert.equal(ran, false);
  });

  test("paths are served with their .html fallback, and unknown paths fail", async () => {
    const frame = (src) =>
      evaluate(
        client,
        `new Promise((resolve) => { const f = document.createElement("iframe"); f.src = ${JSON.stringify(src)};
           f.onload = () => { const d = f.contentDocument; resolve(d ? d.location.pathname + "|" + !!d.getElementById("root") : "failed"); f.remove(); };
           document.body.appendChild(f); })`,
      );
    assert.equal(await frame("/pet"), "/pet|true");
    assert.equal(await frame("/sticky.html"), "/sticky.html|true");
    assert.equal(await frame("/index.html"), "failed");
    assert.equal(await frame("/assets/missing-00000000.js"), "failed");
  });

  test("a page cannot navigate away or open windows", async () => {
    assert.equal(await evaluate(client, `window.open("https://example.com/") === null`), true);
    assert.equal(await evaluate(client, `window.open("/settings.html") === null`), true);
    await evaluate(client, `location.href = "https://example.com/"; true`);
    await evaluate(client, `location.href = "file:///etc/passwd"; true`);
    await evaluate(client, `location.href = "data:text/html,<p>elsewhere</p>"; true`);
    await evaluate(
      client,
      `(() => { const f = document.createElement("form"); f.method = "post"; f.action = "https://example.com/";
                document.body.appendChild(f); f.submit(); f.remove(); return true; })()`,
    );
    await evaluate(
      client,
      `(() => { const a = document.createElement("a"); a.href = "https://example.com/"; a.target = "_blank";
                document.body.appendChild(a); a.click(); a.remove(); return true; })()`,
    );
    await evaluate(
      client,
      `(() => { const m = document.createElement("meta"); m.httpEquiv = "refresh"; m.content = "0;url=https://example.com/";
                document.head.appendChild(m); return true; })()`,
    );
    // Navigations are asynchronous: a later navigation to our own page shows
    // the earlier ones were refused rather than still pending.
    await evaluate(client, `location.hash = "#still-here"; true`);
    await until(client, `location.href === ${JSON.stringify(`${PET}#still-here`)}`);
    const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
    assert.deepEqual(
      targets.filter((t) => t.type === "page").map((t) => t.url),
      [`${PET}#still-here`],
    );
  });

  test("events reach a listening page before the command's answer, and a removed listener hears nothing", async () => {
    const heard = await evaluate(
      client,
      `(async () => {
        const b = await window.__NILORA_BRIDGE__;
        const heard = [];
        const stop = await b.listen("data://changed", (scope) => heard.push(scope));
        const other = await b.listen("pet://state", (state) => heard.push("state"));
        await b.invoke("prefs_set", { patch: { roam: false } });
        const before = heard.slice();
        await stop();
        await stop();
        await b.invoke("prefs_set", { patch: { roam: true } });
        await b.invoke("db_status", {});
        await other();
        return JSON.stringify({ before, after: heard });
      })()`,
    );
    assert.deepEqual(JSON.parse(heard), { before: ["prefs"], after: ["prefs"] });
  });

  test("values a page can send but a JSON line cannot are refused through the bridge, changing nothing", async () => {
    // Lone UTF-16 halves, NaN and infinities only exist on the page side; the
    // bridge turns them into JSON text and the command name into UTF-8.
    const outcome = await evaluate(
      client,
      `(async () => {
        const bridge = await window.__NILORA_BRIDGE__;
        const send = async (command, args) => {
          try { return { ok: await bridge.invoke(command, args) }; }
          catch (e) { return { error: typeof e === "string" ? e : "not a text: " + String(e) }; }
        };
        const stored = async () => JSON.stringify([(await send("reminders_active", {})), (await send("prefs_get", {}))]);
        const before = await stored();
        const answers = {
          highHalf: await send("reminder_create", { text: "a\uD800b", due: "2031-01-07T10:00" }),
          lowHalf: await send("reminder_create", { text: "\uDC00", due: "2031-01-07T10:00" }),
          halfInDue: await send("reminder_create", { text: "a", due: "2031-01-07T10:0\uD800" }),
          halfInName: await send("reminder_create\uD800", { text: "a", due: "2031-01-07T10:00" }),
          halfInKey: await send("prefs_set", { patch: { ["onboarded\uDBFF"]: true } }),
          nan: await send("prefs_set", { patch: { voiceVolume: NaN } }),
          infinity: await send("reminder_snooze", { id: "x", minutes: Infinity }),
          minusInfinity: await send("prefs_set", { patch: { robotSize: -Infinity } }),
          nanInList: await send("reminders_delete_batch", { ids: [NaN] }),
          bigint: await send("reminder_snooze", { id: "x", minutes: 10n }),
          // A text cut inside an emoji, as a length limit on the page cuts it.
          cutEmoji: await send("reminders_create_batch", { items: [{ text: "\u{1F600}".slice(0, 1), due: "2031-01-07T10:00" }] }),
          halfToUnknownName: await send("reminder_make", { text: "\uD800" }),
        };
        const same = before === (await stored());
        // A whole pair crosses the bridge and is stored as sent.
        const pair = await send("note_capture", { text: "Call mum \uD83D\uDE00" });
        return JSON.stringify({ same, answers, pair, status: await send("db_status", {}) });
      })()`,
    );
    const { same, answers, pair, status } = JSON.parse(outcome);
    for (const [name, answer] of Object.entries(answers)) {
      assert.ok(typeof answer.error === "string" && answer.error.length > 0, `${name}: ${JSON.stringify(answer)}`);
    }
    // A lone half is named by its escape, under the argument that holds it;
    // an unknown name is answered as unknown before its arguments are read.
    const lone = (command, key, escape) =>
      `invalid args \`${key}\` for command \`${command}\`: lone surrogate \`\\${escape}\` in a string`;
    assert.equal(answers.highHalf.error, lone("reminder_create", "text", "ud800"));
    assert.equal(answers.lowHalf.error, lone("reminder_create", "text", "udc00"));
    assert.equal(answers.halfInDue.error, lone("reminder_create", "due", "ud800"));
    assert.equal(answers.halfInKey.error, lone("prefs_set", "patch", "udbff"));
    assert.equal(answers.cutEmoji.error, lone("reminders_create_batch", "items", "ud83d"));
    assert.equal(answers.halfToUnknownName.error, "command reminder_make not found");
    assert.equal(pair.ok?.text, "Call mum \u{1F600}");
    // The name's conversion to UTF-8 replaces the lone half with "?".
    assert.equal(answers.halfInName.error, "command reminder_create? not found");
    assert.match(answers.nan.error, /^data error: /);
    assert.match(answers.infinity.error, /^invalid args `minutes` for command `reminder_snooze`: expected an unsigned 32-bit integer, found null$/);
    assert.equal(same, true, "a refused call changed what is stored");
    assert.deepEqual(status, { ok: { schemaVersion: 19 } });
  });

  test("a call larger than any command takes is refused unsent, and a call beside it is answered", async () => {
    const outcome = await evaluate(
      client,
      `(async () => {
        const bridge = await window.__NILORA_BRIDGE__;
        const send = (command, args) => bridge.invoke(command, args).then((ok) => ({ ok }), (e) => ({ error: String(e) }));
        const [huge, prefs] = await Promise.all([
          send("note_capture", { text: "x".repeat(10 * 1024 * 1024) }),
          send("prefs_get", {}),
        ]);
        const notes = await send("notes_list", { query: { search: "xxxxxxxx" } });
        return JSON.stringify({ huge, prefs: typeof prefs.ok?.language, found: notes.ok?.notes.length });
      })()`,
    );
    assert.deepEqual(JSON.parse(outcome), {
      huge: { error: "command note_capture arguments are too large" },
      prefs: "string",
      found: 0,
    });
  });

  test("a launch from another session on the same data folder shows the running pet and ends", async () => {
    // Another runtime folder (another session of the user), the same data folder.
    const other = { ...home, runtime: path.join(home.dir, "run-other") };
    fs.mkdirSync(other.runtime, { mode: 0o700 });
    const second = launch(other, await freePort());
    const status = await second.exited;
    assert.deepEqual(status, { code: 0, signal: null }, second.output);
    assert.equal(app.exitStatus, null, "the first instance still runs");
    assert.deepEqual(instancesOn(home), [app.pid]);
    await until(client, `document.visibilityState === "visible"`);
  });

  test("a launch from another session after the folder's lock file was deleted still finds the running program", async () => {
    // Deleted while the program runs: its next use of the database takes the lock again.
    fs.rmSync(path.join(home.data, "com.tarnwell.app", "nilora.lock"));
    await evaluate(client, `(async () => (await window.__NILORA_BRIDGE__).invoke("db_status", {}))()`);
    const other = { ...home, runtime: path.join(home.dir, "run-after-lock") };
    fs.mkdirSync(other.runtime, { mode: 0o700 });
    const second = launch(other, await freePort());
    // A second full program would never end on its own.
    const limit = setTimeout(() => second.kill("SIGKILL"), 60000);
    const status = await second.exited;
    clearTimeout(limit);
    assert.deepEqual(status, { code: 0, signal: null }, second.output);
    assert.deepEqual(instancesOn(home), [app.pid]);
  });

  test("a second launch shows the running program's pet and ends, leaving one process", async () => {
    // The instance is per user (here: per runtime folder), whatever the data
    // folder: a second launch pointed at another one must not even create it.
    const elsewhere = { ...home, data: path.join(home.dir, "elsewhere") };
    const second = launch(elsewhere, await freePort());
    const status = await second.exited;
    assert.deepEqual(status, { code: 0, signal: null }, second.output);
    assert.equal(fs.existsSync(elsewhere.data), false);
    assert.equal(app.exitStatus, null, "the first instance still runs");
    assert.deepEqual(instancesOn(home), [app.pid]);
    // showOnlyWhenNeeded is off by default, so the pet window is shown.
    await until(client, `document.visibilityState === "visible"`);
  });

  test("with showOnlyWhenNeeded on, a second launch leaves the pet hidden", async () => {
    const call = (command, args) =>
      evaluate(client, `(async () => JSON.stringify(await (await window.__NILORA_BRIDGE__).invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})))()`);
    await call("prefs_set", { patch: { showOnlyWhenNeeded: true } });
    await until(client, `document.visibilityState === "hidden"`);
    const second = launch(home, await freePort());
    assert.equal((await second.exited).code, 0, second.output);
    // The running instance decided before the new one ended; a round trip
    // through its event queue lets any show it queued happen first.
    await call("db_status", {});
    assert.equal(await evaluate(client, `document.visibilityState`), "hidden");
    await call("prefs_set", { patch: { showOnlyWhenNeeded: false } });
    await until(client, `document.visibilityState === "visible"`);
  });

  // The native window exists once the pet has been shown (by the second launch above).
  test("the pet window is 280 wide, titled Nilo, fixed in size, above others and off the taskbar", async () => {
    // A page cannot move, resize or close its own window.
    const where = await evaluate(client, `JSON.stringify([screenX, screenY])`);
    await evaluate(client, `window.moveTo(0, 0); window.resizeTo(600, 600); window.close(); true`);
    await evaluate(client, `(async () => (await window.__NILORA_BRIDGE__).invoke("db_status", {}))()`);
    assert.equal(await evaluate(client, `JSON.stringify([screenX, screenY])`), where);
    assert.equal(await evaluate(client, `document.visibilityState`), "visible");
    const props = windowsOfProcess(app.pid, "Nilo").map((w) => ({ size: [w.width, w.height], text: w.props }));
    assert.equal(props.length, 1, windowTree());
    const [pet] = props;
    // The page fits the height to what it shows (80 to 720 pixels).
    const [width, height] = pet.size;
    assert.equal(width, 280);
    assert.ok(height >= 80 && height <= 720, String(height));
    assert.match(pet.text, /_NET_WM_NAME\(UTF8_STRING\) = "Nilo"\n/);
    const states = pet.text.match(/_NET_WM_STATE\(ATOM\) = (.*)\n/)?.[1] ?? "";
    for (const state of ["_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE"]) assert.ok(states.includes(state), states);
    assert.match(pet.text, new RegExp(`program specified minimum size: 280 by ${height}`));
    assert.match(pet.text, new RegExp(`program specified maximum size: 280 by ${height}`));
    // Shown without taking the focus from the window the user works in.
    assert.match(pet.text, /_NET_WM_USER_TIME\(CARDINAL\) = 0\n/);
  });
});

describe("the pet's place", () => {
  let home;
  before(() => {
    assert.ok(process.env.DISPLAY, "these tests need a display: run them through scripts/test-app.sh");
    home = makeHome();
  });
  after(() => home && removeHome(home));

  // Starts the program, runs `body` with the pet page, then quits it the way
  // a logout does (SIGTERM, through the exit request).
  async function session(body) {
    const port = await freePort();
    const app = launch(home, port);
    let client;
    try {
      client = await connect(port, await waitForTarget(port, PET, app));
      await waitForBridge(client);
      // A second launch shows the pet (its place is read while it shows).
      await launch(home, await freePort()).exited;
      await until(client, `document.visibilityState === "visible"`);
      return await body(client);
    } finally {
      await client?.close().catch(() => {});
      const status = await stop(app);
      assert.equal(status.code, 0, app.output);
    }
  }
  const call = (client, command, args) =>
    evaluate(client, `(async () => JSON.stringify(await (await window.__NILORA_BRIDGE__).invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})))()`);
  // Left edge and bottom of the pet window on the screen (1:1 pixels on Xvfb).
  const place = (client) => evaluate(client, `JSON.stringify([window.screenX, window.screenY + window.outerHeight])`);

  test("a saved place comes back on the floor of its screen, a place on no screen on the primary one's", async () => {
    let floor;
    await session(async (c) => {
      // Bottom-right of the work area, 16 pixels in, standing on the floor
      // (2 pixels above the work area's bottom edge).
      const area = JSON.parse(await evaluate(c, `JSON.stringify([screen.availLeft + screen.availWidth, screen.availTop + screen.availHeight])`));
      floor = area[1] - 2;
      assert.deepEqual(JSON.parse(await place(c)), [area[0] - 16 - 280, floor]);
      // The position keeper's first pass writes the default place down.
      await until(c, `(async () => (await (await window.__NILORA_BRIDGE__).invoke("prefs_get", {})).petPosition !== null)()`);
      assert.deepEqual(JSON.parse(await call(c, "prefs_get", {})).petPosition, [area[0] - 16 - 280, area[1] - 2]);
      await call(c, "prefs_set", { patch: { petPosition: [200, 700] } });
    });
    // An unmoved pet leaves the setting alone on the way out.
    await session(async (c) => {
      assert.deepEqual(JSON.parse(await place(c)), [200, floor]);
      await call(c, "prefs_set", { patch: { petPosition: [-9000, 9000] } });
    });
    await session(async (c) => {
      // Its screen is gone: the primary screen's left edge, on the floor.
      assert.deepEqual(JSON.parse(await place(c)), [0, floor]);
      assert.deepEqual(JSON.parse(await call(c, "prefs_get", {})).petPosition, [-9000, 9000]);
    });
  });
});

// What the program loads before its first line is paid by every start: the
// sound library and GIO (with the codecs and GObject they bring) are loaded
// when first needed instead. Without a display the program ends right after
// its first line, so the loader's log holds only what it linked.
test("the program starts without the sound library and GIO and what they bring", () => {
  const home = makeHome();
  try {
    const env = { ...process.env, ...homeEnvironment(home), LD_DEBUG: "libs" };
    for (const name of ["DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"]) delete env[name];
    const run = spawnSync(binary, [], { env, encoding: "utf8" });
    assert.equal(run.status, 1, run.stderr.slice(-2000));
    const loaded = [...run.stderr.matchAll(/calling init: (\S+)/g)].map((m) => path.basename(m[1]));
    assert.ok(loaded.some((lib) => lib.startsWith("libQt6Core.so")), `no loader log: ${run.stderr.slice(-2000)}`);
    for (const lib of ["libpulse.so", "libsndfile.so", "libgio-2.0.so", "libgobject-2.0.so"])
      assert.ok(!loaded.some((l) => l.startsWith(lib)), `${lib} loaded at launch`);
  } finally {
    removeHome(home);
  }
});

test("a data folder held by a process it cannot reach ends start-up with a message, before the database is opened", async () => {
  assert.ok(process.env.DISPLAY, "these tests need a display: run them through scripts/test-app.sh");
  const home = makeHome();
  const data = path.join(home.data, "com.tarnwell.app");
  // The harness takes the same lock on the folder but offers no way to reach it.
  const harness = spawn(path.join(root, "build/nilora-harness"), ["--data-dir", data], { stdio: ["pipe", "pipe", "pipe"] });
  try {
    const ready = new Promise((resolve) => harness.stdout.once("data", resolve));
    harness.stdin.write('{"call":"db_status","args":{}}\n');
    await ready;
    const before = fs.statSync(path.join(data, "quillmate.sqlite3")).mtimeMs;
    const app = launch(home, await freePort());
    const status = await app.exited;
    assert.equal(status.code, 1, app.output);
    assert.match(app.output, new RegExp(`^Failed to setup app: another Nilora process is running on the data folder ${data}$`, "m"));
    assert.equal(fs.statSync(path.join(data, "quillmate.sqlite3")).mtimeMs, before);
  } finally {
    harness.stdin.end();
    await new Promise((resolve) => (harness.exitCode !== null ? resolve() : harness.on("exit", resolve)));
    removeHome(home);
  }
});

test("SIGTERM during the start-up backup of a large database ends the program within 2 s, leaving no copy under a backup name", { timeout: 300_000 }, async (t) => {
  assert.ok(process.env.DISPLAY, "these tests need a display: run them through scripts/test-app.sh");
  const home = makeHome();
  const data = path.join(home.data, "com.tarnwell.app");
  const backups = path.join(data, "backups");
  let app;
  try {
    // A migrated database, grown past a gigabyte by a table of its own, whose
    // start-up backup takes seconds; the harness's start made today's copy.
    await readBack(home, ["db_status"]);
    const grow =
      "CREATE TABLE ballast (b BLOB);" +
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1100) INSERT INTO ballast SELECT zeroblob(1048576) FROM n;";
    const grown = spawnSync("sqlite3", [path.join(data, "quillmate.sqlite3"), grow], { encoding: "utf8" });
    assert.equal(grown.status, 0, grown.stderr);
    fs.rmSync(backups, { recursive: true, force: true });

    app = launch(home, await freePort());
    // The copy is under way once its pending file is there.
    const pending = () => fs.existsSync(backups) && fs.readdirSync(backups).some((n) => n.endsWith(".pending"));
    const deadline = Date.now() + 120_000;
    while (!pending()) {
      assert.ok(Date.now() < deadline && !app.exitStatus, `no backup under way: ${app.output}`);
      await new Promise((r) => setTimeout(r, 10));
    }
    const sent = Date.now();
    app.kill("SIGTERM");
    const ended = await Promise.race([app.exited, new Promise((r) => setTimeout(() => r(null), 30_000))]);
    const took = Date.now() - sent;
    t.diagnostic(`ended ${took} ms after SIGTERM`);
    assert.ok(ended, `still running 30 s after SIGTERM: ${app.output}`);
    assert.ok(took < 2000, `ended ${took} ms after SIGTERM: ${app.output}`);
    assert.deepEqual(fs.readdirSync(backups).filter((n) => !n.endsWith(".pending")), []);
    assert.deepEqual(fs.readdirSync(backups), [], "the unfinished copy is dropped");
  } finally {
    if (app && !app.exitStatus) {
      app.kill("SIGKILL");
      await app.exited;
    }
    removeHome(home);
  }
});

test("a data folder that cannot be made stops start-up with the setup failure", async () => {
  assert.ok(process.env.DISPLAY, "these tests need a display: run them through scripts/test-app.sh");
  const home = makeHome();
  try {
    // The data home is a plain file, so the application-data folder cannot be made in it.
    fs.rmSync(home.data, { recursive: true });
    fs.writeFileSync(home.data, "");
    const app = launch(home, await freePort());
    const status = await app.exited;
    assert.equal(status.code, 1, app.output);
    assert.match(app.output, /^Failed to setup app: .+$/m);
  } finally {
    removeHome(home);
  }
});

test("the instance lock is the user's own: files in the shared temporary folder and a crashed run do not keep the program from starting", async () => {
  assert.ok(process.env.DISPLAY, "these tests need a display: run them through scripts/test-app.sh");
  const home = makeHome();
  const started = [];
  try {
    // What another user could leave in the shared temporary folder under the
    // names a per-user lock and socket would take there.
    const uid = process.getuid();
    fs.mkdirSync(path.join(home.tmp, `nilora-${uid}.lock`));
    fs.writeFileSync(path.join(home.tmp, `nilora-${uid}`), "");
    let port = await freePort();
    const first = launch(home, port);
    started.push(first);
    await waitForTarget(port, PET, first);

    // A crash leaves the lock and the socket behind; the next launch takes them over.
    for (const pid of processTree(first.pid)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // gone meanwhile
      }
    }
    await first.exited;
    port = await freePort();
    const next = launch(home, port);
    started.push(next);
    const client = await connect(port, await waitForTarget(port, PET, next));
    await waitForBridge(client);
    await client.close().catch(() => {});
    assert.equal((await stop(next)).code, 0, next.output);
  } finally {
    for (const app of started) if (!app.exitStatus) await stop(app);
    removeHome(home);
  }
});

test("with no folder to hold the instance lock the program still starts", async () => {
  assert.ok(process.env.DISPLAY, "these tests need a display: run them through scripts/test-app.sh");
  const home = makeHome();
  let app;
  try {
    // Neither the runtime folder nor the temporary folder can hold a file.
    for (const d of [home.runtime, home.tmp]) {
      fs.rmSync(d, { recursive: true });
      fs.writeFileSync(d, "");
    }
    const port = await freePort();
    app = launch(home, port);
    const client = await connect(port, await waitForTarget(port, PET, app));
    await waitForBridge(client);
    await client.close().catch(() => {});
    assert.match(app.output, /cannot make the lock file/);
  } finally {
    if (app && !app.exitStatus) await stop(app);
    removeHome(home);
  }
});

test("reminders that come due show as a bubble on the pet page, which follows a deletion made elsewhere, and its Done completes the one left", { timeout: 180_000 }, async () => {
  assert.ok(process.env.DISPLAY, "these tests need a display: run them through scripts/test-app.sh");
  const home = makeHome();
  const port = await freePort();
  const app = launch(home, port);
  let client;
  try {
    client = await connect(port, await waitForTarget(port, PET, app));
    await waitForBridge(client);
    await finishOnboarding(client);
    const call = async (command, args = {}) =>
      JSON.parse(
        await evaluate(client, `(async () => JSON.stringify(await (await window.__NILORA_BRIDGE__).invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})))()`),
      );
    // Due at the start of the next minute, which the scheduler delivers.
    const next = new Date(Date.now() + 60_000);
    const pad = (n) => String(n).padStart(2, "0");
    const due = `${next.getFullYear()}-${pad(next.getMonth() + 1)}-${pad(next.getDate())}T${pad(next.getHours())}:${pad(next.getMinutes())}`;
    const text = "Water the plants <b>now</b> {count}";
    const reminder = await call("reminder_create", { text, due, repeat: null, afterCall: false });
    const other = await call("reminder_create", { text: "Call the bank", due, repeat: null, afterCall: false });

    const bubbleText = `[...document.querySelectorAll(".speech-bubble .bubble-text")].map((p) => p.textContent).join("|")`;
    const buttons = `[...document.querySelectorAll(".speech-bubble .bubble-button")].map((b) => b.textContent).join("|")`;
    // Both come in one bubble; deleting one as the Reminders page does turns it into the other's within 2 s.
    await until(client, `${buttons} === "Show|Snooze|Later"`, 120_000);
    assert.equal(await call("reminder_delete", { id: other.id }), null);
    await until(client, `${bubbleText}.includes(${JSON.stringify(text)}) && ${buttons} === "Done|Snooze|Later"`, 2000);
    assert.equal(await evaluate(client, `document.querySelector(".speech-bubble b") === null`), true);
    const clicked = await evaluate(
      client,
      `(() => { const b = [...document.querySelectorAll(".speech-bubble .bubble-button")].find((x) => x.textContent === "Done"); b?.click(); return Boolean(b); })()`,
    );
    assert.equal(clicked, true);
    await until(client, `!${bubbleText}.includes(${JSON.stringify(text)})`);
    const today = await call("reminders_today");
    assert.deepEqual(
      today.done.map((r) => r.id),
      [reminder.id],
    );
    assert.equal((await call("reminders_active")).some((r) => r.id === reminder.id), false);
  } finally {
    await client?.close().catch(() => {});
    if (!app.exitStatus) await stop(app);
    removeHome(home);
  }
});
