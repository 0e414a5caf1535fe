// Browser tests of the pet window against the browser preview backend: every
// scheduler message becomes a bubble with its text and buttons, and each button
// sends its command. Run after `vite build`: node --test e2e/pet.e2e.mjs
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { browserSuite, shots } from "./workspaceServer.mjs";

const suite = browserSuite();

/**
 * The pet page opened from a workspace window uses that window's preview backend,
 * which records every command on its way.
 */
async function openPet(language, { reducedMotion = "reduce", onboarded = true, timezoneId, prefs = {}, clock = false } = {}) {
  const context = await suite.browser.newContext({ viewport: { width: 1000, height: 700 }, reducedMotion, timezoneId });
  if (clock) await context.clock.install();
  await context.addInitScript((lang) => window.localStorage.setItem("nilo-language", lang), language);
  const host = await context.newPage();
  await host.goto(`${suite.server.origin}/settings.html#today`);
  await host.waitForFunction(() => typeof window.__quillmateMock === "function");
  await host.evaluate(async (patch) => {
    const real = window.__quillmateMock;
    window.__real = real;
    window.__calls = [];
    window.__quillmateMock = (command, args) => {
      window.__calls.push({ command, args: JSON.parse(JSON.stringify(args ?? {})) });
      return real(command, args);
    };
    if (Object.keys(patch).length > 0) await real("prefs_set", { patch });
  }, { ...(onboarded ? { onboarded: true } : {}), ...prefs });
  const errors = [];
  const [page] = await Promise.all([
    context.waitForEvent("page"),
    host.evaluate(() => window.open("/pet.html", "pet", "width=280,height=420")),
  ]);
  page.on("pageerror", (e) => errors.push(e.message));
  await page.setViewportSize({ width: 280, height: 420 });
  await page.locator(".pet-stage").waitFor();
  await page.waitForFunction(() => window.opener?.__calls?.some((c) => c.command === "pet_ready"));
  const mark = () => host.evaluate(() => window.__calls.length);
  const callsSince = (from) =>
    host.evaluate((n) => window.__calls.slice(n).filter((c) => !/^(prefs_get|profile_get|reminders_today|nudges_missed|nudges_get|pet_fit|pet_ready|pet_motion_stop|pet_motion|pet_bounds|pet_cursor)$/.test(c.command)), from);
  // The calls since `from` once `count` of them have come (a press's handler
  // may call after the click returns); past the limit, what came so far.
  const callsUntil = async (from, count, limitMs = 10_000) => {
    const deadline = Date.now() + limitMs;
    let calls = await callsSince(from);
    while (calls.length < count && Date.now() < deadline) {
      await new Promise((r) => setTimeout(r, 20));
      calls = await callsSince(from);
    }
    return calls;
  };
  const mock = (command, args = {}) => host.evaluate(([c, a]) => window.__real(c, a), [command, args]);
  // The pet window hears the events of the window whose backend it uses.
  const send = (message) => host.evaluate((m) => window.quillmate.send(m), message);
  return { page, host, context, errors, mark, callsSince, callsUntil, mock, send };
}

const bubble = (page) => page.locator(".speech-bubble");

/**
 * The bubble a step expects, once it is whole: it shows `text` (in its words or
 * on a button) and, when `buttons` are given, its buttons are exactly those.
 * Text and buttons are read in one look at the page, so a bubble still leaving
 * or not yet built never answers for the one the step waits for.
 */
async function bubbleState(page, text, buttons) {
  const look = ([want, labels]) => {
    const plain = (s) => s.replace(/\s+/g, " ").trim();
    const shown = [...document.querySelectorAll(".speech-bubble")].map((b) => ({
      all: plain(b.innerText),
      text: plain(b.querySelector(".bubble-text")?.innerText ?? ""),
      buttons: [...b.querySelectorAll(".bubble-button")].map((x) => plain(x.innerText)),
      close: b.querySelectorAll(".bubble-close").length,
      countdown: b.querySelectorAll(".bubble-countdown").length,
    }));
    const found = shown.find(
      (b) =>
        b.all.toLowerCase().includes(plain(want).toLowerCase()) &&
        (!labels || (b.buttons.length === labels.length && b.buttons.every((l, i) => l === labels[i]))),
    );
    if (!found) return null;
    const { all, ...state } = found;
    return state;
  };
  try {
    // The limit only bounds a failure: on a loaded machine a bubble that
    // follows a countdown (a break's time-up) can come well after the
    // countdown's own seconds.
    const handle = await page.waitForFunction(look, [text, buttons ?? null], { timeout: 30_000 });
    return await handle.jsonValue();
  } catch (error) {
    const shown = await page
      .evaluate(() => [...document.querySelectorAll(".speech-bubble")].map((b) => b.innerText))
      .catch(() => "(the page is gone)");
    throw new Error(`no bubble with ${JSON.stringify(text)} and buttons ${JSON.stringify(buttons)}; shown: ${JSON.stringify(shown)}`, { cause: error });
  }
}

/** Closes whatever bubbles are left (their dismiss commands are not checked here). */
async function clear(page) {
  const deadline = Date.now() + 20_000;
  while ((await bubble(page).count()) > 0 && Date.now() < deadline) {
    const close = bubble(page).locator(".bubble-close");
    if ((await close.count()) === 0) break;
    // A bubble may go or move while it is clicked (its own time runs out, the
    // page refits its window): then the next round looks again.
    await close.first().click({ timeout: 2000 }).catch(() => {});
  }
}

// Found and clicked in one step: a bubble's own time (4 s for the cheer that
// offers Undo) runs on while a loaded machine works through the checks a
// pointer's click waits for, or through a look of the test's own before the
// press. Answers the labels of the buttons the bubble had.
async function press(page, label) {
  const handle = await page.waitForFunction(
    (want) => {
      const plain = (s) => s.replace(/\s+/g, " ").trim();
      const button = [...document.querySelectorAll(".speech-bubble .bubble-button")].find((b) => plain(b.innerText) === want);
      if (!button) return null;
      const labels = [...button.closest(".speech-bubble").querySelectorAll(".bubble-button")].map((b) => plain(b.innerText));
      button.click();
      return labels;
    },
    label,
    { timeout: 10_000 },
  );
  return handle.jsonValue();
}

const texts = {
  en: {
    done: "Done", snooze: "Snooze", later: "Later", show: "Show", start: "Start", skip: "Skip", close: "Close", undo: "Undo",
    finish: "Finish task", again: "Focus again", plan: "Plan", review: "Review", wrap: "Wrap up", update: "Update",
    celebrate: "Celebrate", reduce: "Reduce", keep: "Keep", restart: "Restart", yes: "Yes", no: "No",
    timeUp: "Time's up! Done with the break?", eyesGuide: "Look about 6 m away for 5 seconds and blink.",
    ready: "Nilo 0.2.0 is ready. Update?", allSet: "All set! Double-click me for a little reaction.",
    hi: "Hi! I'm Nilo. How should I talk to you?", buddy: "Buddy", healthBack: "Okay, health breaks are back on.",
  },
  hinglish: {
    done: "Ho gaya", snooze: "Thodi der baad", later: "Baad mein", show: "Dikhao", start: "Shuru karo", skip: "Chhodo",
    close: "Band karo", undo: "Wapas karo", finish: "Task poora karo", again: "Phir focus karo", plan: "Plan karo",
    review: "Review", wrap: "Samet lo", update: "Update karo", celebrate: "Celebrate karo", reduce: "Kam karo",
    keep: "Aise hi rakho", restart: "Dobara shuru karo", yes: "Haan", no: "Nahi", timeUp: "Time poora! Break ho gaya?",
    eyesGuide: "Lagbhag 6 m door 5 second tak dekho aur palak jhapkao.", ready: "Nilo 0.2.0 taiyaar hai. Update karein?",
    allSet: "Sab set! Chhoti si reaction ke liye mujhe double-click karo.", hi: "Hi! Main Nilo hoon. Tumse kaise baat karun?",
    buddy: "Dost", healthBack: "Theek hai, health breaks phir chalu hain.",
  },
};

const commands = (calls) => calls.map((c) => c.command);

for (const language of ["en", "hinglish"]) {
  const t = texts[language];
  describe(`pet window (${language})`, () => {
    it("asks the first-run questions and saves the answers", async () => {
      const { page, callsSince, mark, context, errors } = await openPet(language, { onboarded: false, reducedMotion: "no-preference" });
      const first = await bubbleState(page, t.hi, [t.buddy, "Coach", language === "en" ? "Savage" : "Masti"]);
      assert.equal(first.close, 0);
      let from = await mark();
      await press(page, t.buddy);
      await bubbleState(page, language === "en" ? "Start me when you sign in?" : "Sign in karte hi mujhe", [t.yes, t.no]);
      assert.deepEqual(await callsSince(from), [{ command: "profile_set", args: { patch: { personality: "buddy" } } }]);
      from = await mark();
      await press(page, t.no);
      await bubbleState(page, t.allSet);
      assert.deepEqual(await callsSince(from), [{ command: "prefs_set", args: { patch: { onboarded: true, autostart: false } } }]);
      await page.screenshot({ path: `${shots}pet-onboarding-${language}.png` });
      assert.deepEqual(errors, []);
      await context.close();
    });

    it("shows reminders as typed and acts on Done, Undo, Snooze and Later", async () => {
      const { page, send, mark, callsSince, callsUntil, mock, context, errors } = await openPet(language);
      const typed = "<img src=x onerror=alert(1)> {count}";
      const r = await mock("reminder_create", { text: typed, due: "2099-01-01T09:00", repeat: null, afterCall: false });
      await send({ type: "reminders", reason: "due", items: [r] });
      const one = await bubbleState(page, typed);
      assert.ok(one.text.endsWith(typed), one.text);
      assert.deepEqual(one.buttons, [t.done, t.snooze, t.later]);
      assert.equal(await page.locator(".speech-bubble img").count(), 0);
      await page.screenshot({ path: `${shots}pet-reminder-${language}.png` });
      let from = await mark();
      await press(page, t.done);
      // Undo at once: the cheer that offers it lasts 4 s, which a loaded
      // machine's round trips for a look before it can use up. The calls say
      // what the two presses did.
      assert.deepEqual(await press(page, t.undo), [t.undo]);
      assert.deepEqual(commands(await callsUntil(from, 2)), ["reminder_complete", "reminder_undo_complete"]);
      assert.ok((await mock("reminders_active")).some((x) => x.id === r.id));
      await clear(page);

      const r2 = await mock("reminder_create", { text: "Call mom", due: "2099-01-01T10:00", repeat: null, afterCall: false });
      await send({ type: "reminders", reason: "catchUp", items: [r, r2] });
      await bubbleState(page, "2", [t.show, t.snooze, t.later]);
      from = await mark();
      await press(page, t.snooze);
      await bubbleState(page, "10");
      assert.deepEqual(await callsSince(from), [
        { command: "reminder_snooze", args: { id: r.id, minutes: 10 } },
        { command: "reminder_snooze", args: { id: r2.id, minutes: 10 } },
      ]);
      await clear(page);
      await send({ type: "reminders", reason: "afterBusy", items: [r2] });
      await bubbleState(page, "Call mom");
      from = await mark();
      await press(page, t.later);
      assert.deepEqual(await callsUntil(from, 1), [{ command: "reminder_dismiss", args: { id: r2.id } }]);
      await send({ type: "reminders", reason: "due", items: [r, r2] });
      await bubbleState(page, "2");
      await press(page, t.show);
      await page.locator(".pet-panel").waitFor();
      assert.equal(await bubble(page).count(), 0);
      assert.deepEqual(errors, []);
      await context.close();
    });

    it("counts a break down, restarts it and records the answer", async () => {
      const { page, host, send, mark, callsSince, callsUntil, mock, context, errors } = await openPet(language);
      const before = await host.evaluate(() => window.__calls.length);
      await mock("nudge_timer_set", { kind: "eyes", seconds: 5 });
      // The page fetches the break timers again on the change.
      await host.waitForFunction((n) => window.__calls.slice(n).some((c) => c.command === "nudges_get"), before);
      await send({ type: "nudge", kinds: ["eyes"] });
      await bubbleState(page, "", [t.start, t.later, t.skip]);
      let from = await mark();
      await press(page, t.start);
      // Read with the guide: the countdown of 5 s can be over by a later look.
      assert.equal((await bubbleState(page, t.eyesGuide, [t.skip])).countdown, 1);
      await page.screenshot({ path: `${shots}pet-countdown-${language}.png` });
      await bubbleState(page, t.timeUp, [t.done, t.restart, t.skip]);
      await press(page, t.restart);
      await bubbleState(page, t.eyesGuide);
      await bubbleState(page, t.timeUp);
      await page.screenshot({ path: `${shots}pet-timeup-${language}.png` });
      assert.deepEqual(await callsSince(from), []);
      await press(page, t.done);
      assert.deepEqual(await callsUntil(from, 1), [{ command: "nudge_answer", args: { kind: "eyes", choice: "done" } }]);
      await clear(page);

      // A lone long break offers Start and Skip; Skip answers it.
      await send({ type: "nudge", kinds: ["break"] });
      await bubbleState(page, "", [t.start, t.skip]);
      from = await mark();
      await press(page, t.skip);
      assert.deepEqual(await callsUntil(from, 1), [{ command: "nudge_answer", args: { kind: "break", choice: "skip" } }]);

      // Several kinds at once answer each kind in order; Later says so.
      await send({ type: "afterCall", kinds: ["move", "water"] });
      await bubbleState(page, "", [t.start, t.later, t.skip]);
      from = await mark();
      await press(page, t.later);
      assert.deepEqual(await callsUntil(from, 2), [
        { command: "nudge_answer", args: { kind: "move", choice: "later" } },
        { command: "nudge_answer", args: { kind: "water", choice: "later" } },
      ]);
      await clear(page);

      // A preview answers nothing.
      await send({ type: "nudgePreview", kind: "stretch" });
      await bubbleState(page, "", [t.start, t.later, t.skip]);
      from = await mark();
      await press(page, t.skip);
      await bubble(page).waitFor({ state: "detached" });
      assert.deepEqual(await callsSince(from), []);

      await send({ type: "lessOften", kind: "water" });
      await bubbleState(page, language === "en" ? "water reminders" : "paani ke reminders", [t.reduce, t.keep]);
      from = await mark();
      await press(page, t.reduce);
      assert.deepEqual(await callsUntil(from, 1), [{ command: "nudge_less_often", args: { kind: "water" } }]);
      assert.deepEqual(errors, []);
      await context.close();
    });

    it("offers the end of a focus session in its four layouts", async () => {
      const { page, send, mark, callsSince, callsUntil, mock, context, errors } = await openPet(language);
      const task = await mock("work_task_create", { input: { text: "Write the report", projectId: null, priority: false } });
      const ref = { id: task.id, version: task.version };
      const layouts = [
        [{ kinds: ["move"], task: ref }, [t.start, t.finish, t.skip]],
        [{ kinds: [], task: ref }, [t.finish, t.start, t.close]],
        [{ kinds: ["water"], task: null }, [t.start, t.again, t.skip]],
        [{ kinds: [], task: null }, [t.start, t.done]],
      ];
      for (const [fields, buttons] of layouts) {
        await send({ type: "focusDone", minutes: 25, ...fields });
        await bubbleState(page, "25", buttons);
        if (fields.task && fields.kinds.length === 0) {
          const from = await mark();
          await press(page, t.finish);
          await press(page, t.undo);
          assert.deepEqual(
            (await callsUntil(from, 2)).map((c) => [c.command, c.args.action]),
            [["work_task_action", "complete"], ["work_task_action", "reopen"]],
          );
        } else if (!fields.task && fields.kinds.length === 0) {
          const from = await mark();
          await press(page, t.start);
          await bubbleState(page, "25");
          assert.deepEqual(await callsSince(from), [{ command: "focus_start", args: { minutes: 25 } }]);
          await page.locator(".pet-status").waitFor();
          const from2 = await mark();
          await page.locator(".pet-status-button").click();
          assert.deepEqual(commands(await callsUntil(from2, 1)), ["focus_stop"]);
        }
        await clear(page);
      }
      assert.deepEqual(errors, []);
      await context.close();
    });

    it("greets the day, asks at its end and tells of updates and milestones", async () => {
      const { page, send, mark, callsSince, callsUntil, context, errors } = await openPet(language);
      await send({ type: "dayStart", count: 2, open: 0, firstAt: "2026-03-10T09:05", tasks: 0 });
      await bubbleState(page, "9:05 AM", [t.show, t.close]);
      await clear(page);
      await send({ type: "dayStart", count: 1, open: 0, firstAt: null, tasks: 3 });
      await bubbleState(page, "3", [t.plan, t.close]);
      await clear(page);
      await send({ type: "dayStart", count: 0, open: 0, firstAt: null, tasks: 0 });
      await bubbleState(page, "", []);
      await clear(page);

      const summary = { remindersDone: 0, focusMinutes: 0, breaksTaken: 0, checkinsDone: 0, openCount: 0, daysTogether: 1 };
      await send({ type: "dayEnd", summary, tasks: 2, again: false });
      await bubbleState(page, "2", [t.review, t.wrap, t.later]);
      await clear(page);
      await send({ type: "dayEnd", summary, tasks: 0, again: true });
      await bubbleState(page, "", [t.wrap, t.later]);
      let from = await mark();
      await press(page, t.wrap);
      await press(page, t.undo);
      await bubbleState(page, t.healthBack);
      assert.deepEqual(await callsSince(from), [
        { command: "day_end_answer", args: { choice: "wrap" } },
        { command: "day_end_answer", args: { choice: "resume" } },
      ]);
      await clear(page);

      await send({ type: "update", version: "0.2.0" });
      await bubbleState(page, t.ready, [t.update, t.later]);
      from = await mark();
      await press(page, t.update);
      assert.deepEqual(await callsUntil(from, 1), [{ command: "update_open", args: {} }]);

      await send({ type: "milestone", days: 30 });
      await bubbleState(page, "30", [t.celebrate]);
      await clear(page);
      await send({ type: "welcomeBack", breakMinutes: 7 });
      await bubbleState(page, "7");
      await page.screenshot({ path: `${shots}pet-welcome-${language}.png` });
      assert.deepEqual(errors, []);
      await context.close();
    });
  });
}

describe("pet window behaviour", () => {
  const transformOf = (page) => page.locator(".pet-stage").evaluate((el) => getComputedStyle(el).transform);

  it("walks a roaming story by moving the stage's transform, and settles back after it", async () => {
    const { page, send, context, errors } = await openPet("en", { reducedMotion: "no-preference" });
    assert.match(await transformOf(page), /^(none|matrix\(1, 0, 0, 1, 0, 0\))$/);
    // The water break's intro walks to the nearest edge for the cooler.
    await send({ type: "nudge", kinds: ["water"] });
    await page.waitForFunction(() => document.querySelector(".pet-stage")?.dataset.story === "water", null, { timeout: 10_000 });
    await page.waitForFunction(
      () => {
        const m = /^matrix\(([^)]+)\)$/.exec(getComputedStyle(document.querySelector(".pet-stage")).transform);
        return m && Math.abs(Number(m[1].split(",")[4])) > 20;
      },
      null,
      { timeout: 10_000 },
    );
    await page.screenshot({ path: `${shots}pet-story-water.png` });
    // After the intro the bubble shows with the bottle, and the stage is back on the floor.
    await bubble(page).waitFor({ timeout: 20_000 });
    assert.match(await transformOf(page), /^matrix\(1, 0, 0, 1, -?[\d.]+, 0\)$/);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("moves every CSS animation and transition of the page at most once every 33 ms, a slight one less often", async () => {
    const { page, context, errors } = await openPet("en", { reducedMotion: "no-preference" });
    // Played slower while read: a loaded machine may draw its next frame only
    // after a 220 ms transition has ended, and an ended one is not reported.
    const cdp = await context.newCDPSession(page);
    await cdp.send("Animation.enable");
    await cdp.send("Animation.setPlaybackRate", { playbackRate: 0.05 });
    // A walk of the flat robot, a pupil's eased move and a bubble-like fade, started the page's way.
    const seen = await page.evaluate(async () => {
      const svg = `<svg xmlns="http://www.w3.org/2000/svg" class="robot-svg act-walk" viewBox="0 0 128 160" width="96" height="120">
        <g class="svg-upper"><g class="svg-leg-l"></g><g class="svg-arm-r"></g></g>
        <ellipse class="face-ellipse" cx="10" cy="10" rx="3" ry="3"></ellipse></svg>`;
      const host = document.createElement("div");
      host.className = "robot-face";
      host.innerHTML = svg;
      const fade = document.createElement("div");
      fade.style.cssText = "transition: opacity 400ms ease-out; opacity: 0";
      // Each animation as it starts, once the page's own listener on the
      // document has seen it: a 220 ms transition may be over before a
      // loaded machine reads the page again.
      const started = new Map();
      const note = (event) => {
        if (!(host.contains(event.target) || event.target === fade)) return;
        for (const a of event.target.getAnimations()) if (!started.has(a)) started.set(a, a.animationName ?? a.transitionProperty);
      };
      for (const kind of ["animationstart", "transitionrun"]) window.addEventListener(kind, note);
      document.body.append(host, fade);
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      host.querySelector(".face-ellipse").setAttribute("cx", "20");
      fade.style.opacity = "1";
      const deadline = performance.now() + 10_000;
      while (started.size < 5 && performance.now() < deadline) await new Promise((r) => requestAnimationFrame(r));
      // Read once all have started: a part starting later may change the steps of one started with it.
      return [...started].map(([a, name]) => ({
        name,
        start: a.startTime,
        duration: a.effect.getTiming().duration,
        easing: a.effect.getTiming().easing,
        keyframeEasing: a.effect.getKeyframes()[0]?.easing,
      }));
    });
    const names = seen.map((s) => s.name).sort();
    assert.deepEqual(names, ["cx", "opacity", "svg-bob", "svg-swing", "svg-swing"]);
    const steps = (s) => Number(/^steps\((\d+), jump-none\)$/.exec(s.easing)?.[1]);
    for (const s of seen) {
      // At most one step every 33 ms, the eased curve kept on the keyframes.
      assert.ok(steps(s) >= 2 && steps(s) <= Math.round(s.duration / 33), JSON.stringify(s));
      assert.notEqual(s.keyframeEasing, "linear", JSON.stringify(s));
    }
    // The pupil's move by 7.5 px in 220 ms and the whole fade in 400 ms keep
    // a step every 33 ms.
    for (const s of seen.filter((s) => s.name === "cx" || s.name === "opacity")) assert.equal(steps(s), Math.round(s.duration / 33), JSON.stringify(s));
    // The walk's parts start together and change in the same frames: the
    // body's bob, which needs only a few steps, steps with the limbs.
    const walk = seen.filter((s) => s.name === "svg-bob" || s.name === "svg-swing");
    assert.ok(walk.every((s) => s.start === walk[0].start && steps(s) === steps(walk[0])), JSON.stringify(walk));
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("plays a petting act on a double click and opens the menu on a single click", async () => {
    const { page, host, context, errors } = await openPet("en", { reducedMotion: "no-preference" });
    const robot = page.locator(".pet-robot");
    const box = await robot.boundingBox();
    await page.evaluate(() => {
      window.__actions = [];
      const stage = document.querySelector(".pet-stage");
      new MutationObserver(() => window.__actions.push(stage.dataset.action)).observe(stage, { attributes: true, attributeFilter: ["data-action"] });
    });
    // The limits below only bound a failure: a loaded machine may take long.
    const limit = { timeout: 30_000 };
    await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height * 0.25);
    await page.waitForFunction(() => window.__actions.some((a) => ["love", "nod", "shake"].includes(a)), null, limit);
    // A page timer set now fires after the wait for a second click that the
    // double click's first click began, so the menu would be open by then.
    await page.evaluate((ms) => new Promise((r) => setTimeout(r, ms)), 300);
    assert.equal(await page.locator('.nilo-quick-menu').count(), 0);
    await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height * 0.9);
    await page.waitForFunction(() => window.__actions.some((a) => ["coverEyes", "hop", "spin", "wink"].includes(a)), null, limit);
    // The click carries its own count (1), however soon it follows.
    await page.evaluate(() => document.addEventListener("click", (e) => window.__actions.push(`click ${e.detail}`), true));
    await robot.click({ position: { x: box.width / 2, y: box.height / 2 } });
    await page.locator('.nilo-quick-menu').waitFor(limit).catch(async (e) => {
      await page.screenshot({ path: `${shots}pet-menu-failed.png` });
      throw new Error(`${e.message}; seen: ${await page.evaluate(() => JSON.stringify(window.__actions))}`);
    });
    assert.equal(await robot.getAttribute("aria-expanded"), "true");
    assert.deepEqual(errors, []);
    await context.close();
    void host;
  });
});

/** A time zone where it is now about noon, so "later today" is still today. */
function noonZone() {
  const hours = 12 - new Date().getUTCHours();
  const offset = hours > 12 ? hours - 24 : hours < -11 ? hours + 24 : hours;
  return offset === 0 ? "Etc/GMT" : `Etc/GMT${offset > 0 ? "-" : "+"}${Math.abs(offset)}`;
}

describe("quick input, menu and panel", () => {
  const robot = (page) => page.locator(".pet-robot");
  const menu = (page) => page.locator(".nilo-quick-menu");
  const line = (page) => page.locator(".qi-line");

  it("types a line, previews it live and acts on Enter", async () => {
    const { page, mark, callsSince, context, errors } = await openPet("en", { clock: true });
    await robot(page).click();
    await menu(page).waitFor();
    await menu(page).getByRole("button", { name: "Add a reminder" }).click();
    const field = page.getByRole("textbox", { name: "Add a reminder" });
    await field.waitFor();
    assert.equal(await menu(page).count(), 0);
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "Add a reminder");
    assert.equal(await field.getAttribute("placeholder"), "Remind me to… (walk at 5 pm)");
    assert.equal(await field.getAttribute("aria-describedby"), "quick-input-preview");

    // The page's clock stands still while the keys go in, so "Reading…" shows
    // however slowly the machine types, and the preview comes on that clock.
    await page.clock.pauseAt(Date.now() + 60_000);
    await field.pressSequentially("water every hou");
    await page.clock.runFor(100);
    await field.pressSequentially("r");
    await page.clock.runFor(139);
    assert.equal(await line(page).getAttribute("data-phase"), "reading");
    assert.equal((await line(page).innerText()).trim(), "Reading…");
    await page.clock.runFor(1);
    await page.locator('.qi-line[data-phase="ready"]').waitFor();
    await page.clock.resume();
    assert.equal(await line(page).getAttribute("data-sure"), "true");
    assert.equal((await line(page).locator(".qi-line-text").innerText()).trim(), "Every hour");
    await page.screenshot({ path: `${shots}pet-quick-input.png` });

    for (const [text, preview, sure] of [
      ["call mom", "No time yet · add one, like “at 5 pm”", "false"],
      ["focus 3", "Focus for 5 min", "true"],
      ["Sticky: door code", "Stick a note on the screen", "true"],
      ["task: write the tests", "Save task · no reminder time", "true"],
    ]) {
      await field.fill(text);
      // The line of the text before may still read "ready" for a moment.
      await page
        .waitForFunction((want) => document.querySelector('.qi-line[data-phase="ready"] .qi-line-text')?.innerText.trim() === want, preview, { timeout: 10_000 })
        .catch(() => {});
      assert.equal((await line(page).locator(".qi-line-text").innerText()).trim(), preview, text);
      assert.equal(await line(page).getAttribute("data-sure"), sure, text);
    }

    const from = await mark();
    // The toast shows for a moment (1.1 s), which a loaded machine's round
    // trips can use up before a look: the page notes what it showed.
    await page.evaluate(() => {
      window.__toasts = [];
      new MutationObserver(() => {
        const text = document.querySelector('.qi-line[data-phase="done"] .qi-line-text')?.innerText.trim();
        if (text && window.__toasts[window.__toasts.length - 1] !== text) window.__toasts.push(text);
      }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    });
    await field.press("Enter");
    const done = await page.waitForFunction(() => window.__toasts[0]);
    assert.equal(await done.jsonValue(), "Done");
    await page.screenshot({ path: `${shots}pet-quick-done.png` });
    await bubbleState(page, "Task saved to All tasks.");
    assert.deepEqual(await callsSince(from), [
      { command: "work_task_create", args: { input: { text: "write the tests", projectId: null, priority: false } } },
    ]);
    // The toast goes after a moment, and the box with it.
    await page.locator(".qi-box").waitFor({ state: "detached" });

    // A blank Enter does nothing; Escape closes the input.
    await robot(page).click();
    await menu(page).getByRole("button", { name: "Add a reminder" }).click();
    const before = await mark();
    await field.press("Enter");
    assert.deepEqual(await callsSince(before), []);
    await field.press("Escape");
    await page.locator(".qi-box").waitFor({ state: "detached" });

    // A line without a time asks, and keeps the line in the box.
    await robot(page).click();
    await menu(page).getByRole("button", { name: "Add a reminder" }).click();
    await field.fill("call mom");
    await field.press("Enter");
    await bubbleState(page, "", ["In 1 hour", "Tomorrow"]);
    assert.equal(await field.inputValue(), "call mom ");
    await page.screenshot({ path: `${shots}pet-quick-ask.png` });
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("opens the menu pages, acts and closes itself after a quiet while", async () => {
    const { page, mark, callsSince, callsUntil, context, errors } = await openPet("en");
    // The desktop window grows to fit the menu; the preview's window is given room.
    await page.setViewportSize({ width: 280, height: 640 });
    await robot(page).click();
    await menu(page).waitFor();
    assert.equal(await robot(page).getAttribute("aria-expanded"), "true");
    assert.match(await menu(page).locator(".menu-header").innerText(), /Next reminder: |All health breaks are off|Nilo/);
    assert.deepEqual(await menu(page).locator(".menu-tiles button").allInnerTexts().then((t) => t.map((x) => x.replace(/\s+\d+$/, "").trim())), [
      "All tasks",
      "Projects",
      "Notes",
      "Reminders",
    ]);
    await page.screenshot({ path: `${shots}pet-menu-main.png` });
    await menu(page).getByRole("button", { name: "Pause break reminders" }).click();
    assert.equal(await menu(page).getAttribute("data-page"), "pause");
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), "For 1 hour");
    await page.screenshot({ path: `${shots}pet-menu-pause.png` });
    await page.keyboard.press("Escape");
    assert.equal(await menu(page).getAttribute("data-page"), "main");
    await menu(page).getByRole("button", { name: /Start focus session/ }).click();
    assert.equal(await menu(page).getAttribute("data-page"), "focus");
    await page.screenshot({ path: `${shots}pet-menu-focus.png` });
    await page.keyboard.press("Escape");
    await menu(page).getByRole("button", { name: "Pause break reminders" }).click();
    let from = await mark();
    await menu(page).getByRole("button", { name: "For 1 hour" }).click();
    await menu(page).waitFor({ state: "detached" });
    assert.deepEqual(await callsUntil(from, 1), [{ command: "nudges_pause", args: { minutes: 60 } }]);

    // Under the pointer it stays; once the pointer leaves it goes after 10 s.
    await robot(page).click();
    await menu(page).waitFor();
    await menu(page).hover();
    await page.waitForTimeout(10_500);
    assert.equal(await menu(page).count(), 1);
    await page.mouse.move(2, 2);
    await menu(page).waitFor({ state: "detached", timeout: 12_000 });
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("marks a reminder done, undoes it, and deletes one after asking", async () => {
    const { page, mark, callsSince, mock, context, errors } = await openPet("en", { timezoneId: noonZone() });
    const later = await page.evaluate(() => {
      const at = new Date(Date.now() + 3 * 3_600_000);
      const pad = (n) => String(n).padStart(2, "0");
      return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}T${pad(at.getHours())}:${pad(at.getMinutes())}`;
    });
    const r = await mock("reminder_create", { text: "Stand up and stretch", due: later, repeat: null, afterCall: false });
    await robot(page).click();
    await menu(page).getByRole("button", { name: /Reminders/ }).click();
    const panel = page.locator(".pet-panel");
    await panel.getByText("Stand up and stretch").waitFor();
    await page.screenshot({ path: `${shots}pet-panel.png` });
    let from = await mark();
    await panel.getByRole("button", { name: "Mark done: Stand up and stretch" }).click();
    await panel.locator(".panel-undo").waitFor();
    await panel.locator(".panel-undo").getByRole("button", { name: "Undo" }).click();
    await panel.getByRole("button", { name: "Mark done: Stand up and stretch" }).waitFor();
    assert.deepEqual(
      (await callsSince(from)).map((c) => c.command).filter((c) => c !== "ui_sound"),
      ["reminder_complete", "reminder_undo_complete"],
    );

    await panel.locator(`[data-reminder="${r.id}"]`).click();
    await panel.locator(".reminder-detail").waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.textContent?.trim()), "Reminders");
    await page.screenshot({ path: `${shots}pet-panel-detail.png` });
    await page.keyboard.press("Escape");
    await panel.locator(".panel-row").first().waitFor();
    // Focus goes back to the row on the frame after the list shows again.
    await page.waitForFunction((id) => document.activeElement?.getAttribute("data-reminder") === id, r.id, { timeout: 30_000 });

    from = await mark();
    await panel.getByRole("button", { name: "Delete: Stand up and stretch" }).click({ force: true });
    const dialog = page.getByRole("dialog");
    await dialog.waitFor();
    assert.match(await dialog.innerText(), /Delete this reminder\?/);
    await dialog.getByRole("button", { name: "Delete" }).click();
    await dialog.waitFor({ state: "detached" });
    await panel.getByText("No pending personal reminders.").waitFor();
    assert.deepEqual(
      (await callsSince(from)).filter((c) => c.command !== "ui_sound"),
      [{ command: "reminder_delete", args: { id: r.id } }],
    );
    assert.deepEqual(errors, []);
    await context.close();
  });
});

/**
 * Every label of the bubbles' buttons and of the menu's tiles and rows that is
 * cut short (ellipsis, or text running out of its box) or that wraps where it
 * is meant to stay on one line; the day tile's line, the rows' hints and the
 * status line may wrap.
 */
function unreadableLabels(page) {
  return page.evaluate(() => {
    // The status line names the next break and the time until it, whose
    // length changes with the hour ("in 2 hours 21 min"): it may wrap, never be cut.
    const oneLine = ".bubble-button, .menu-tile > span:not(.menu-badge), .menu-day-title, .menu-row-label, .menu-title";
    const mayWrap = ".menu-day-line, .menu-row-hint, .menu-status";
    // Lines of the element's own text (icons beside it sit on other baselines).
    const lines = (el) => {
      const tops = [];
      const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const range = document.createRange();
        range.selectNodeContents(node);
        for (const r of range.getClientRects()) if (r.width > 0) tops.push(r.top);
      }
      tops.sort((a, b) => a - b);
      return tops.filter((top, i) => i === 0 || top - tops[i - 1] > 4).length;
    };
    const faults = [];
    for (const el of document.querySelectorAll(`${oneLine}, ${mayWrap}`)) {
      const text = el.textContent.trim();
      if (el.scrollWidth > el.clientWidth || el.scrollHeight > el.clientHeight + 1) faults.push(`cut: ${text}`);
      else if (el.matches(oneLine) && lines(el) > 1) faults.push(`wrapped: ${text}`);
    }
    return faults;
  });
}

describe("labels read whole", () => {
  for (const language of ["en", "hinglish"]) {
    const t = texts[language];
    it(`every bubble with buttons and the menu, in ${language}, at every robot size`, async () => {
      const { page, send, mock, context, errors } = await openPet(language, { onboarded: false });
      const faults = [];
      // Each view is checked at the three robot sizes, the setting changed under it
      // (in turn up and down, so that each view starts at the size the last one ended with).
      const sizes = [160, 128, 96];
      let current = 96;
      const atEverySize = async (what) => {
        sizes.reverse();
        for (const robotSize of sizes) {
          if (robotSize !== current) await mock("prefs_set", { patch: { robotSize } });
          current = robotSize;
          await page.waitForFunction((w) => Math.abs(document.querySelector(".pet-stage").getBoundingClientRect().width - w) < 1, robotSize * 1.3);
          for (const f of await unreadableLabels(page)) faults.push(`${what} at ${robotSize}: ${f}`);
          if (robotSize === 96) await page.screenshot({ path: `${shots}pet-labels-${language}-${what.replace(/\W+/g, "-")}.png` });
        }
      };
      const look = async (what, text) => {
        await bubbleState(page, text);
        await atEverySize(what);
      };
      await look("first run", t.hi);
      await press(page, t.buddy);
      await look("start with the computer", t.no);
      await press(page, t.no);
      await clear(page);

      const r = await mock("reminder_create", { text: "Stretch", due: "2099-01-01T09:00", repeat: null, afterCall: false });
      const r2 = await mock("reminder_create", { text: "Call mom", due: "2099-01-01T10:00", repeat: null, afterCall: false });
      await mock("nudge_timer_set", { kind: "eyes", seconds: 5 });
      await send({ type: "reminders", reason: "due", items: [r] });
      await look("one reminder", t.snooze);
      await press(page, t.done);
      await look("done", t.undo);
      await clear(page);
      await send({ type: "reminders", reason: "due", items: [r, r2] });
      await look("several reminders", t.show);
      await clear(page);
      await send({ type: "nudge", kinds: ["eyes"] });
      await look("break", t.start);
      await press(page, t.start);
      await bubbleState(page, t.skip);
      for (const f of await unreadableLabels(page)) faults.push(`countdown: ${f}`);
      await look("time up", t.restart);
      await clear(page);
      await send({ type: "nudge", kinds: ["break"] });
      await look("long break", t.start);
      await clear(page);
      await send({ type: "lessOften", kind: "water" });
      await look("less often", t.reduce);
      await clear(page);
      const task = await mock("work_task_create", { input: { text: "Write the report", projectId: null, priority: false } });
      const ref = { id: task.id, version: task.version };
      for (const fields of [{ kinds: ["move"], task: ref }, { kinds: [], task: ref }, { kinds: ["water"], task: null }, { kinds: [], task: null }]) {
        await send({ type: "focusDone", minutes: 25, ...fields });
        await look(`focus done ${JSON.stringify(fields.kinds)} ${fields.task ? "task" : "no task"}`, t.start);
        await clear(page);
      }
      await send({ type: "dayStart", count: 1, open: 0, firstAt: null, tasks: 3 });
      await look("day start", t.plan);
      await clear(page);
      const summary = { remindersDone: 0, focusMinutes: 0, breaksTaken: 0, checkinsDone: 0, openCount: 0, daysTogether: 1 };
      await send({ type: "dayEnd", summary, tasks: 2, again: false });
      await look("day end", t.review);
      await clear(page);
      await send({ type: "update", version: "0.2.0" });
      await look("update", t.update);
      await clear(page);
      await send({ type: "milestone", days: 30 });
      await look("milestone", t.celebrate);
      await clear(page);

      // The desktop window grows to fit the menu; the preview's window is given room.
      await page.setViewportSize({ width: 280, height: 640 });
      const menu = page.locator(".nilo-quick-menu");
      await page.locator(".pet-robot").click();
      await menu.locator(".menu-day").waitFor();
      await menu.hover();
      await atEverySize("menu");
      for (const sub of ["pause", "focus"]) {
        await menu.locator(".menu-row").nth(sub === "focus" ? 2 : 3).click();
        await page.locator(`.nilo-quick-menu[data-page="${sub}"]`).waitFor();
        await atEverySize(`menu ${sub}`);
        await page.keyboard.press("Escape");
      }
      assert.deepEqual(faults, []);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});

describe("bubbles follow what is done elsewhere", () => {
  it("a reminder deleted elsewhere leaves its bubble; a deleted task leaves the focus bubble without Finish task", async () => {
    const { page, send, mock, context, errors } = await openPet("en");
    // Each change shows once the page has heard of it; the limit only bounds a failure.
    const gone = { timeout: 30_000 };
    const made = (text) => mock("reminder_create", { text, due: "2099-01-01T09:00", repeat: null, afterCall: false });
    const rent = await made("Pay the rent");
    const mom = await made("Call mom");
    await send({ type: "reminders", reason: "due", items: [rent, mom] });
    await bubbleState(page, "2");
    // One of two deleted: the bubble is about the one left.
    await mock("reminder_delete", { id: mom.id });
    await bubble(page).filter({ hasText: "Pay the rent" }).waitFor(gone);
    assert.deepEqual(await bubble(page).locator(".bubble-button").allInnerTexts(), ["Done", "Snooze", "Later"]);
    // Snoozed elsewhere: no longer due, so the bubble goes.
    await mock("reminder_snooze", { id: rent.id, minutes: 30 });
    await bubble(page).waitFor({ state: "detached", ...gone });
    // Deleted while its bubble shows.
    const plants = await made("Water the plants");
    await send({ type: "reminders", reason: "due", items: [plants] });
    await bubbleState(page, "Water the plants");
    await mock("reminder_delete", { id: plants.id });
    await bubble(page).waitFor({ state: "detached", ...gone });

    const task = await mock("work_task_create", { input: { text: "Write the report", projectId: null, priority: false } });
    await send({ type: "focusDone", minutes: 25, kinds: [], task: { id: task.id, version: task.version } });
    await bubbleState(page, "Finish task", ["Finish task", "Start", "Close"]);
    await mock("work_task_action", { id: task.id, version: task.version, action: "delete" });
    await page.waitForFunction(() => ![...document.querySelectorAll(".bubble-button")].some((b) => b.textContent.trim() === "Finish task"), null, { polling: 50, ...gone });
    await bubbleState(page, "Start", ["Start", "Done"]);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
