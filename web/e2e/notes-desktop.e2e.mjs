// Notes and sticky notes against the real native side: the desktop program on
// a virtual display, its web engine reached over DevTools.
// Needs a built program (scripts/build.sh) and DISPLAY (scripts/test-app.sh
// provides one): node --test web/e2e/notes-desktop.e2e.mjs
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { fileURLToPath } from "node:url";
import { missing, openWorkspace, sleep, startDesktop, stopDesktop, until } from "./desktop.mjs";

const x11 = fileURLToPath(new URL("../../tests/app/x11.mjs", import.meta.url));

// The note commands are registered by the native notes feature; without it these tests wait for it.
const sources = fileURLToPath(new URL("../../src/", import.meta.url));
const registersNoteSave = () =>
  fs.existsSync(sources) &&
  fs
    .readdirSync(sources, { recursive: true })
    .some((file) => /\.(cpp|h)$/.test(file) && fs.readFileSync(`${sources}${file}`, "utf8").includes('"note_save"'));

const STICKY = "nilo://app/sticky.html#";

describe("notes in the desktop program", { skip: missing ?? false }, () => {
  let desktop;
  let app;
  let port;
  let child;
  let pet;
  // Set when the program does not register the note commands yet.
  let lacking = null;
  const clients = [];

  // A command through a page's bridge: its answer, or {error}.
  const invoke = async (client, command, args = {}) =>
    JSON.parse(
      await app.evaluate(
        client,
        `(async () => { try { return JSON.stringify({ ok: await (await window.__NILORA_BRIDGE__).invoke(${JSON.stringify(command)}, ${JSON.stringify(args)}) }); } catch (e) { return JSON.stringify({ error: String(e) }); } })()`,
      ),
    );
  const stored = async (id) => (await invoke(pet, "note_get", { id })).ok;

  async function stickyPage(id) {
    const client = await app.connect(port, await app.waitForTarget(port, STICKY + id, child));
    clients.push(client);
    await app.waitForBridge(client);
    await until(client, `!!document.querySelector(".sticky-lines textarea")`);
    return client;
  }
  // Types as a user would: the focused line receives the text through the web engine's input.
  async function typeInto(client, text) {
    await until(client, `(() => { const t = [...document.querySelectorAll(".sticky-lines textarea")].pop(); t.focus(); return document.activeElement === t; })()`);
    await client.Input.insertText({ text });
  }

  before(async () => {
    desktop = await startDesktop();
    ({ app, port, child, pet } = desktop);
    if (!registersNoteSave()) lacking = "the native side does not register note_save yet";
  });

  after(() => stopDesktop(desktop, ...clients, pet));

  it("what is typed into a sticky window is stored after the autosave", async (t) => {
    if (lacking) return t.skip(lacking);
    const made = await invoke(pet, "note_sticky_new");
    assert.ok(made.ok, made.error);
    const page = await stickyPage(made.ok.id);
    await typeInto(page, "Buy stamps");
    await until(page, `document.querySelector(".sticky-status")?.textContent === ""`);
    let note;
    for (const end = Date.now() + 10000; (note = await stored(made.ok.id))?.text !== "Buy stamps" && Date.now() < end; ) await sleep(100);
    assert.equal(note.text, "Buy stamps");
  });

  it("a close request right after typing keeps the words", async (t) => {
    if (lacking) return t.skip(lacking);
    const made = await invoke(pet, "note_sticky_new");
    assert.ok(made.ok, made.error);
    const page = await stickyPage(made.ok.id);
    await typeInto(page, "Call the plumber at 5");
    // Well inside the 700 ms autosave wait: only the save-before-close request can keep these words.
    if (fs.existsSync(x11)) {
      const { listWindows, sendDeleteWindow } = await import(x11);
      const [x, y] = await app.evaluate(page, "[window.screenX, window.screenY]");
      const win = listWindows().find((w) => w.title === "Nilo sticky note" && w.x === x && w.y === y);
      assert.ok(win, "the sticky window is on the display");
      sendDeleteWindow(win.id);
    } else {
      await app.evaluate(page, `window.__NILORA_BRIDGE__.then((b) => b.close()), true`);
    }
    const end = Date.now() + 10000;
    let note;
    while (Date.now() < end) {
      note = await stored(made.ok.id);
      if (note && !note.sticky) break;
      await sleep(100);
    }
    assert.ok(note, "the note with words is kept when its window goes");
    assert.equal(note.sticky, false);
    assert.equal(note.text, "Call the plumber at 5");
  });

  it("the Notes page of the workspace window lists a note made through the pet page", async (t) => {
    if (lacking) return t.skip(lacking);
    const made = await invoke(pet, "note_create", { input: { title: "Made on the pet page", text: "hello" }, color: null, sticky: false });
    assert.ok(made.ok, made.error);
    const client = await openWorkspace(desktop, "notes");
    pet = null;
    clients.push(client);
    await until(client, `[...document.querySelectorAll(".note-row-title")].some((e) => e.textContent === "Made on the pet page")`);
  });
});
