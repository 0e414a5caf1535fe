// Browser tests of the robot drawing in Debian's Chromium: 3D with software
// WebGL, flat without WebGL, a lost context going flat, the render budget, and
// screenshots of every face in both drawings (e2e/shots/robot-*.png).
// Run after `NILORA_TEST_PAGES=1 vite build --outDir dist-test`: node --test e2e/robot.e2e.mjs
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { inflateSync } from "node:zlib";
import { fileURLToPath } from "node:url";
import { launchChromium, serveDist, shots } from "./workspaceServer.mjs";

const distTest = fileURLToPath(new URL("../dist-test/", import.meta.url));
const expressions = [
  "neutral", "listening", "calm", "content", "focused", "happy", "determined", "pout", "surprised",
  "dizzy", "love", "innocent", "blink", "mischievous", "veryHappy", "curious", "thinking", "sleepy",
  "sleeping", "wink", "concerned", "annoyed", "cry", "sniffle", "yawn",
];

let server;
const browsers = {};

before(async () => {
  server = await serveDist(distTest);
  browsers.gl = await launchChromium(["--use-angle=swiftshader", "--enable-unsafe-swiftshader"]);
  browsers.flat = await launchChromium(["--disable-webgl"]);
  mkdirSync(shots, { recursive: true });
});
after(async () => {
  await browsers.gl?.close();
  await browsers.flat?.close();
  await server?.close();
});

// Counts animation frames in which the page drew with WebGL: nothing in the
// page itself counts frames.
function countFrames() {
  let tick = 0;
  const drawn = new Set();
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => { tick++; cb(t); });
  for (const proto of [window.WebGL2RenderingContext?.prototype].filter(Boolean)) {
    for (const name of ["drawElements", "drawArrays"]) {
      const real = proto[name];
      proto[name] = function (...args) {
        drawn.add(tick);
        window.__frameTimes.push(performance.now());
        return real.apply(this, args);
      };
    }
  }
  window.__frameTimes = [];
  window.__frames = () => drawn.size;
  window.__ticks = () => tick;
}

async function open(kind, query = "") {
  const context = await browsers[kind].newContext({ viewport: { width: 420, height: 360 } });
  await context.addInitScript(countFrames);
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  page.on("console", (m) => {
    if (m.type() === "error") problems.push(m.text());
  });
  await page.goto(`${server.origin}/e2e/robot-gallery.html${query}`);
  await page.waitForFunction(() => window.__robot && document.querySelector(".character-stage"));
  // The 3D chunk loads on demand; wait for its first frame (or the flat robot).
  await page.waitForFunction(() => window.__robot.drawing() === "flat" || window.__frames() > 0, null, { timeout: 20_000 });
  return { page, context, problems };
}

const settle = (page, ms = 300) => page.waitForTimeout(ms);

/**
 * Runs `update` in the page and waits until the robot shows it: a 3D frame
 * drawn after it (an update that changes nothing draws none, so the wait has
 * a short limit), then the next two display frames.
 */
async function updateShown(page, update, arg) {
  const before = await page.evaluate(() => window.__frames());
  await page.evaluate(update, arg);
  await page.waitForFunction((n) => window.__robot.drawing() === "flat" || window.__frames() > n, before, { timeout: 3000 }).catch(() => {});
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

/** Decodes an 8-bit RGBA/RGB PNG (what Chromium's screenshots are). */
function decodePng(buf) {
  let pos = 8;
  let width = 0, height = 0, channels = 4;
  const data = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString("ascii", pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === "IDAT") data.push(body);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const v = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c;
      const pr = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      out[y * stride + x] = (v + [0, a, b, (a + b) >> 1, pr][f]) & 255;
    }
  }
  return { width, height, channels, pixels: out };
}

/** Share of pixels that differ from the page background, and of dark screen pixels. */
function inkOf(png) {
  const { pixels, channels } = decodePng(png);
  let ink = 0, dark = 0, n = 0;
  for (let i = 0; i < pixels.length; i += channels) {
    const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
    n++;
    if (Math.abs(r - 0xf0) + Math.abs(g - 0xee) + Math.abs(b - 0xf8) > 24) ink++;
    if (r + g + b < 200) dark++;
  }
  return { ink: ink / n, dark: dark / n };
}

async function sheet(kind, images, name) {
  const page = await browsers.flat.newPage({ viewport: { width: 1200, height: 800 } });
  const cells = images.map(([label, png]) => `<figure><img src="data:image/png;base64,${png.toString("base64")}" width="150"><figcaption>${label}</figcaption></figure>`).join("");
  await page.setContent(`<body style="margin:0;background:#f0eef8;font:11px sans-serif"><div style="display:flex;flex-wrap:wrap;gap:4px;padding:6px">${cells}</div></body>`);
  const path = `${shots}robot-${kind}-${name}.png`;
  writeFileSync(path, await page.screenshot({ fullPage: true }));
  await page.close();
  return path;
}

describe("robot drawing", () => {
  it("draws in 3D with WebGL and in the flat fallback without it", async () => {
    for (const kind of ["gl", "flat"]) {
      const { page, context, problems } = await open(kind);
      const want = kind === "gl" ? "3d" : "flat";
      await page.waitForFunction((w) => window.__robot.drawing() === w && (w === "flat" || window.__frames() > 0), want, { timeout: 10_000 }).catch(() => {});
      assert.equal(await page.evaluate(() => window.__robot.drawing()), want);
      if (kind === "flat") assert.equal(await page.evaluate(() => window.__robot.flat()), "WebGL2 unavailable");
      else assert.ok((await page.evaluate(() => window.__frames())) > 0, "the 3D robot drew frames");
      const shot = await page.locator("#stage").screenshot();
      writeFileSync(`${shots}robot-${kind}-stand.png`, shot);
      const { ink, dark } = inkOf(shot);
      assert.ok(ink > 0.1, `${kind}: the robot covers part of the stage (${ink})`);
      assert.ok(dark > 0.02, `${kind}: the dark face screen shows (${dark})`);
      assert.deepEqual(problems, []);
      await context.close();
    }
  });

  it("screenshots every face, the gear and a countdown in both drawings", async () => {
    for (const kind of ["gl", "flat"]) {
      const { page, context, problems } = await open(kind, "?alive=0&reduced=1");
      const images = [];
      for (const expression of expressions) {
        await updateShown(page, (e) => window.__robot.update({ expression: e }), expression);
        images.push([expression, await page.locator("#stage").screenshot()]);
      }
      await updateShown(page, () => window.__robot.update({ expression: "neutral", icon: "gear" }));
      images.push(["gear", await page.locator("#stage").screenshot()]);
      await updateShown(page, () => window.__robot.update({ icon: null, countdown: { endsAt: Date.now() + 90_500, seconds: 120 } }));
      images.push(["countdown 1:30", await page.locator("#stage").screenshot()]);
      await updateShown(page, () => window.__robot.update({ countdown: { endsAt: Date.now() + 8_500, seconds: 10 } }));
      images.push(["countdown 9", await page.locator("#stage").screenshot()]);
      await page.evaluate(() => window.__robot.update({ countdown: null, activity: "wave", headphones: true, expression: "happy", reducedMotion: false, alive: true }));
      await settle(page, 700);
      images.push(["wave + headphones", await page.locator("#stage").screenshot()]);
      for (const [activity, prop, pose] of [["type", "desk", "sit"], ["read", "book", "sit"], ["dribble", "ball", "stand"], ["fill", "cooler", "stand"], ["celebrate", null, "stand"]]) {
        await page.evaluate(([a, p, s]) => window.__robot.update({ activity: a, prop: p, pose: s, headphones: false, expression: "focused" }), [activity, prop, pose]);
        await settle(page, 900);
        images.push([`${activity}${prop ? ` + ${prop}` : ""}`, await page.locator("#stage").screenshot()]);
      }
      const distinct = new Set(images.slice(0, 27).map(([, png]) => png.toString("base64")));
      assert.ok(distinct.size >= 24, `${kind}: faces look different from each other (${distinct.size} distinct)`);
      console.log(`# ${kind} faces: ${await sheet(kind, images, "gallery")}`);
      assert.deepEqual(problems, []);
      await context.close();
    }
  });

  it("the flat robot shows every prop the 3D robot draws, in every activity", async () => {
    const { page, context, problems } = await open("flat", "?alive=0&reduced=1");
    const misses = await page.evaluate(() => {
      const shown = (el) => {
        if (el.getBoundingClientRect().width === 0) return false;
        for (let e = el; e; e = e.parentElement) {
          const css = getComputedStyle(e);
          if (css.display === "none" || css.visibility === "hidden" || Number(css.opacity) === 0) return false;
        }
        return true;
      };
      const out = [];
      for (const headphones of [false, true]) {
        for (const activity of window.__activities) {
          for (const prop of [null, ...window.__robotProps]) {
            window.__robot.update({ activity, prop, headphones });
            // A prop more than half faded out (the cooler once walked away from) is not counted.
            const drawn = Object.entries(window.__props3d(activity, prop, headphones)).filter(([, o]) => o >= 0.6).map(([name]) => name);
            const missing = drawn.filter((name) => ![...document.querySelectorAll(`.robot-svg .svg-${name}`)].some(shown));
            if (missing.length > 0) out.push(`${activity}${prop ? ` + ${prop}` : ""}${headphones ? " + headphones" : ""}: ${missing.join(", ")}`);
          }
        }
        if (!headphones) window.__robot.update({ activity: "none", prop: null });
      }
      return out;
    });
    assert.deepEqual(misses, []);

    // The water story and the water bubble, as the flat robot draws them.
    const images = [];
    await page.evaluate(() => window.__robot.update({ headphones: false, expression: "happy" }));
    for (const [activity, prop, facing] of [
      ["walk", "cooler", "right"], ["pickBottle", "cooler", "right"], ["fill", "cooler", "right"], ["capBottle", "bottle", "right"],
      ["walk", "bottle", "left"], ["offer", "bottle", "front"], ["drink", null, "front"], ["fill", "cooler", "left"],
    ]) {
      await page.evaluate(([a, p, f]) => window.__robot.update({ activity: a, prop: p, facing: f }), [activity, prop, facing]);
      await settle(page, 150);
      images.push([`${activity} + ${prop ?? "no prop"}, facing ${facing}`, await page.locator("#stage").screenshot()]);
    }
    console.log(`# flat water scene: ${await sheet("flat", images, "water")}`);
    assert.deepEqual(problems, []);
    await context.close();
  });

  it("unmounting deletes every program, buffer, texture and framebuffer", async () => {
    const context = await browsers.gl.newContext();
    await context.addInitScript(() => {
      const live = { Program: 0, Buffer: 0, Texture: 0, Framebuffer: 0, Renderbuffer: 0 };
      const proto = WebGL2RenderingContext.prototype;
      for (const kind of Object.keys(live)) {
        const create = proto[`create${kind}`];
        const remove = proto[`delete${kind}`];
        proto[`create${kind}`] = function (...a) {
          live[kind]++;
          return create.apply(this, a);
        };
        proto[`delete${kind}`] = function (x) {
          if (x) live[kind]--;
          return remove.call(this, x);
        };
      }
      window.__live = live;
      window.__frames = () => 1;
    });
    const page = await context.newPage();
    await page.goto(`${server.origin}/e2e/robot-gallery.html`);
    await page.waitForFunction(() => document.querySelector(".robot-canvas") && window.__live.Program > 0, null, { timeout: 20_000 });
    await page.evaluate(() => window.__robot.update({ prop: "ball", activity: "dribble", headphones: true }));
    const drawsBall = () => window.__live.Program > 0 && window.__live.Buffer > 10 && window.__live.Texture >= 3 && window.__live.Framebuffer >= 1;
    await page.waitForFunction(drawsBall, null, { timeout: 10_000 }).catch(() => {});
    const during = await page.evaluate(() => ({ ...window.__live }));
    assert.ok(during.Program > 0 && during.Buffer > 10 && during.Texture >= 3 && during.Framebuffer >= 1, JSON.stringify(during));
    const canvas = await page.evaluateHandle(() => document.querySelector(".robot-canvas"));
    await page.evaluate(() => window.__robot.dispose());
    await page.waitForFunction(() => window.__live.Program === 0 && window.__live.Buffer === 0, null, { timeout: 10_000 }).catch(() => {});
    const left = await page.evaluate(() => window.__live);
    // Ours are deleted one by one; three.js's own defaults go with the context.
    assert.deepEqual({ Program: left.Program, Buffer: left.Buffer, Renderbuffer: left.Renderbuffer }, { Program: 0, Buffer: 0, Renderbuffer: 0 });
    assert.ok(left.Texture <= 4 && left.Framebuffer <= 3, JSON.stringify(left));
    assert.equal(await canvas.evaluate((c) => c.getContext("webgl2").isContextLost()), true);
    await context.close();
  });

  it("a lost context draws flat at once and stays flat", async () => {
    const { page, context } = await open("gl");
    await page.waitForFunction(() => window.__robot.drawing() === "3d", null, { timeout: 10_000 }).catch(() => {});
    assert.equal(await page.evaluate(() => window.__robot.drawing()), "3d");
    await page.evaluate(() => {
      window.__lose = document.querySelector(".robot-canvas").getContext("webgl2").getExtension("WEBGL_lose_context");
      window.__lose.loseContext();
    });
    await page.waitForFunction(() => window.__robot.drawing() === "flat", null, { timeout: 10_000 });
    await page.evaluate(() => window.__lose.restoreContext());
    await settle(page, 500);
    assert.equal(await page.evaluate(() => window.__robot.drawing()), "flat");
    assert.equal(await page.evaluate(() => window.__robot.flat()), "WebGL context lost");
    await context.close();
  });

  it("shader, program and shadow framebuffer failures draw flat with their reason", async () => {
    const cases = [
      ["shader: ", () => {
        const p = WebGL2RenderingContext.prototype;
        const link = p.getProgramParameter;
        p.getProgramParameter = function (prog, name) { return name === this.LINK_STATUS ? false : link.call(this, prog, name); };
        const compile = p.getShaderParameter;
        p.getShaderParameter = function (sh, name) { return name === this.COMPILE_STATUS ? false : compile.call(this, sh, name); };
      }],
      ["program: ", () => {
        const p = WebGL2RenderingContext.prototype;
        const link = p.getProgramParameter;
        p.getProgramParameter = function (prog, name) { return name === this.LINK_STATUS ? false : link.call(this, prog, name); };
      }],
      ["Depth shadow framebuffer unavailable", () => {
        WebGL2RenderingContext.prototype.checkFramebufferStatus = () => 0;
      }],
    ];
    for (const [reason, breakIt] of cases) {
      const context = await browsers.gl.newContext();
      await context.addInitScript(breakIt);
      await context.addInitScript(() => (window.__frames = () => 0));
      const page = await context.newPage();
      page.on("console", () => undefined);
      await page.goto(`${server.origin}/e2e/robot-gallery.html`);
      await page.waitForFunction(() => window.__robot?.drawing() === "flat", null, { timeout: 20_000 });
      const why = await page.evaluate(() => window.__robot.flat());
      assert.ok(why.startsWith(reason), `${reason} → ${why}`);
      await context.close();
    }
  });

  it("an exception inside a frame draws flat instead of stopping the robot", async () => {
    const { page, context } = await open("gl");
    await settle(page);
    await page.evaluate(() => {
      const proto = WebGL2RenderingContext.prototype;
      proto.bufferData = () => {
        throw new Error("out of memory");
      };
      window.__robot.update({ prop: "ball", activity: "dribble" });
    });
    await page.waitForFunction(() => window.__robot.drawing() === "flat", null, { timeout: 10_000 });
    assert.equal(await page.evaluate(() => window.__robot.flat()), "out of memory");
    await context.close();
  });

  it("draws nothing while still, rests between life signs and never passes 30 frames a second", async () => {
    const still = await open("gl", "?alive=0&reduced=1&activity=wave");
    await settle(still.page, 500);
    const before = await still.page.evaluate(() => window.__frames());
    assert.ok(before >= 1 && before <= 3, `a still robot draws once (${before})`);
    await still.page.evaluate(() => window.__robot.update({ expression: "happy" }));
    await settle(still.page, 2500);
    const after = await still.page.evaluate(() => window.__frames());
    assert.ok(after - before <= 1, `a change while still draws one frame (${after - before})`);
    await still.context.close();

    const moving = await open("gl", "?activity=dance");
    await moving.page.evaluate(() => window.__robot.update({ activity: "walk" }));
    const asked0 = await moving.page.evaluate(() => [window.__ticks(), window.__frames()]);
    await settle(moving.page, 3000);
    const asked1 = await moving.page.evaluate(() => [window.__ticks(), window.__frames()]);
    // The loop asks for an animation frame only when a drawing is due, not at every display frame.
    const [ticks, drawn] = [asked1[0] - asked0[0], asked1[1] - asked0[1]];
    assert.ok(ticks <= drawn * 1.25 + 3, `animation frames asked ${ticks} for ${drawn} drawn`);
    const times = await moving.page.evaluate(() => window.__frameTimes.map((t) => Math.floor(t / 1000)));
    const perSecond = new Map();
    for (const s of times) perSecond.set(s, (perSecond.get(s) ?? 0) + 1);
    // drawElements calls per second over the draws per frame gives frames per second.
    const frames = await moving.page.evaluate(() => window.__frames());
    const drawsPerFrame = times.length / frames;
    const fps = [...perSecond.values()].map((n) => n / drawsPerFrame);
    assert.ok(Math.max(...fps) <= 31, `at most 30 frames a second (${fps.map((v) => v.toFixed(1))})`);
    assert.ok(Math.max(...fps) >= 1, `a walking robot animates (${fps.map((v) => v.toFixed(1))})`);

    // Left alone, the robot comes to rest and draws only during the short life-sign
    // phases: within a few life-sign cycles there is a whole second without a frame.
    // Read from the times of the draws on a timer, so that the round trips of a
    // loaded machine do not count as time in which the robot might have drawn.
    const resting = await moving.page.evaluate(() => {
      window.__robot.update({ activity: "none" });
      return performance.now();
    });
    await moving.page
      .waitForFunction(
        (from) => {
          const marks = [...window.__frameTimes.filter((t) => t >= from), performance.now()];
          return marks.length > 1 && marks.some((t, i) => i > 0 && t - marks[i - 1] >= 1000);
        },
        resting,
        { timeout: 40_000, polling: 200 },
      )
      .catch(async () => {
        const times = await moving.page.evaluate((from) => window.__frameTimes.filter((t) => t >= from), resting);
        const gaps = times.map((t, i) => (i ? t - times[i - 1] : 0));
        assert.fail(`a second without a frame while at rest: ${times.length} draws in ${((times.at(-1) - times[0]) / 1000).toFixed(1)} s, longest gap ${Math.max(...gaps).toFixed(0)} ms`);
      });
    await moving.context.close();
  });

  it("asleep, nothing runs between the few steps of the letters z: no CSS animation, no animation frame", async () => {
    for (const kind of ["gl", "flat"]) {
      const { page, context, problems } = await open(kind, "?alive=0");
      // Every change of the letters, with what the page had asked for and drawn by then.
      await page.evaluate(() => {
        window.__steps = [];
        new MutationObserver((records) => {
          const letters = Number(records.at(-1).target.getAttribute("data-letters"));
          const running = document.getAnimations().filter((a) => a.playState === "running").map((a) => a.animationName ?? a.transitionProperty ?? "?");
          window.__steps.push({ at: performance.now(), letters, ticks: window.__ticks(), frames: window.__frames(), running });
        }).observe(document.getElementById("stage"), { subtree: true, attributes: true, attributeFilter: ["data-letters"] });
        window.__robot.update({ sleeping: true, expression: "sleeping", pose: "sit" });
      });
      // The robot eases into its pose first, which takes several cycles of the
      // letters on a loaded machine, and the letters rest after two. So wait
      // until the page has asked for no animation frame for 3 s, then start
      // the letters anew. Polled on a timer: waiting on animation frames would
      // ask for them.
      const still = () =>
        page
          .waitForFunction(() => {
            const now = performance.now(), ticks = window.__ticks();
            if (window.__still?.ticks !== ticks) window.__still = { ticks, at: now };
            return now - window.__still.at >= 3000;
          }, null, { timeout: 60_000, polling: 200 })
          .catch(async () => assert.fail(`${kind}: the sleeping robot never stops asking for frames: ${JSON.stringify(await page.evaluate(() => window.__steps))}`));
      // Then a whole cycle of the letters (one, two, three, each a change) in
      // which the page asks for no animation frame at all. Restarting the
      // letters wakes the robot's drawing once more, and on a starved machine
      // its frames can reach into both cycles before the letters rest: then
      // the letters are started again, a few times at most.
      let cycle = null;
      for (let attempt = 1; !cycle; attempt++) {
        await still();
        // Each update is drawn before it returns, so the letters are gone and
        // come back at their first step.
        await page.evaluate(() => {
          window.__robot.update({ sleeping: false });
          window.__steps = [];
          window.__robot.update({ sleeping: true });
        });
        // The two cycles take 16 s; the letters rest after them.
        cycle = await page
          .waitForFunction(() => {
            const s = window.__steps;
            for (let i = 0; i + 3 < s.length; i++) if (s[i].ticks === s[i + 3].ticks) return s.slice(i, i + 4);
            return s.length >= 5 && performance.now() - s.at(-1).at > 4000 ? "rested" : null;
          }, null, { timeout: 60_000, polling: 200 })
          .then((h) => h.jsonValue())
          .catch(() => "rested");
        if (cycle === "rested") {
          if (attempt === 3) assert.fail(`${kind}: no cycle of the letters without animation frames: ${JSON.stringify(await page.evaluate(() => window.__steps))}`);
          cycle = null;
        }
      }
      assert.deepEqual([...new Set(cycle.map((s) => s.letters))].sort(), [1, 2, 3], `${kind}: the letters come one by one`);
      assert.equal(cycle[3].frames, cycle[0].frames, `${kind}: no frame drawn between the steps`);
      assert.deepEqual(cycle.flatMap((s) => s.running), [], `${kind}: no CSS animation runs`);
      // The letters step every 2 s and hold three letters for two steps, so
      // the three changes of a cycle span 8 s. A late first observation on a
      // loaded machine shortens that, so allow 2 s for it and half a step for each change.
      const gaps = cycle.slice(1).map((s, i) => s.at - cycle[i].at);
      const apart = `${gaps.map((g) => g.toFixed(0))} ms apart`;
      assert.ok(cycle[3].at - cycle[0].at >= 6000, `${kind}: one step every 2 s (${apart})`);
      assert.ok(Math.min(...gaps) >= 1000, `${kind}: no step comes early (${apart})`);
      assert.deepEqual(problems, []);
      await context.close();
    }
  });
});
