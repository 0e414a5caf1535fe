// Words typed a moment before the program ends are kept, however it ends:
// SIGTERM (a logout), the tray's Quit, or the X server's end, when no page can
// be asked anything any more. A sticky note, the Notes page's editor and a
// project's note are typed into 200 ms before the end, well inside their
// autosave's wait, and what is stored is read back once the program has gone.
// Needs a display (scripts/test-app.sh starts Xvfb) and xdotool.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";

import {
  connect,
  evaluate,
  freePort,
  invokeResult,
  launch,
  makeHome,
  readBack,
  removeHome,
  sleep,
  startX,
  stop,
  waitForBridge,
  waitForTarget,
  waitUntil,
} from "./launch.mjs";
import { startTrayHost } from "./x11_client.mjs";

const PET = "nilo://app/pet.html";
const STICKY = "nilo://app/sticky.html#";
const WORKSPACE = "nilo://app/settings.html";

// Types as a user would, through the web engine's input, into the element
// that `focus` (an expression) focuses; answers once the page shows it.
async function typeInto(client, focus, text, shown) {
  await waitUntil(async () => (await evaluate(client, `(() => { const t = ${focus}; if (!t) return false; t.focus(); return document.activeElement === t; })()`)) === true, 30_000);
  await client.Input.insertText({ text });
  await waitUntil(async () => (await evaluate(client, shown)) === true, 30_000);
}

const ways = [
  {
    name: "SIGTERM",
    end: ({ app }) => app.kill("SIGTERM"),
  },
  {
    name: "the tray's Quit",
    before: async (ctx) => {
      ctx.tray = await startTrayHost();
    },
    ready: async (ctx) => ctx.tray.waitForDock(),
    end: async ({ app }) => {
      const shown = visibleWindowsOf(app.pid);
      // The icon sits in the tray's corner; the menu's last item is Quit.
      execFileSync("xdotool", ["mousemove", "6", "6", "click", "1"]);
      await waitUntil(() => visibleWindowsOf(app.pid) > shown, 30_000);
      execFileSync("xdotool", ["key", "Up", "Return"]);
    },
    after: (ctx) => ctx.tray?.close(),
  },
  {
    name: "the X server's end",
    ownDisplay: true,
    end: ({ server }) => server.kill("SIGTERM"),
  },
];

// How many windows of the process are mapped (the tray menu is one of them).
function visibleWindowsOf(pid) {
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], { encoding: "utf8" }).split("\n").filter(Boolean).length;
  } catch {
    return 0; // xdotool answers failure when it finds none
  }
}

for (const way of ways) {
  test(`words typed 200 ms before ${way.name} are stored, in a sticky note, the Notes page's editor and a project's note`, { timeout: 240_000 }, async () => {
    const ctx = {};
    const home = makeHome();
    const clients = [];
    try {
      if (way.ownDisplay) Object.assign(ctx, await startX());
      else assert.ok(process.env.DISPLAY, "this test needs a display: run it through scripts/test-app.sh");
      await way.before?.(ctx);
      const port = await freePort();
      ctx.app = launch(home, port, ctx.display ? { DISPLAY: ctx.display, QT_QPA_PLATFORM: "xcb" } : {});
      const page = async (prefix) => {
        const client = await connect(port, await waitForTarget(port, prefix, ctx.app));
        clients.push(client);
        await waitForBridge(client);
        return client;
      };
      const pet = await page(PET);
      await way.ready?.(ctx);

      const sticky = (await invokeResult(pet, "note_sticky_new")).ok;
      const other = (await invokeResult(pet, "note_create", { input: { title: "Errands", text: "" }, color: null, sticky: false })).ok;
      assert.ok(sticky && other);
      const project = (await invokeResult(pet, "work_project_create", { name: "Website" })).ok;
      assert.ok(project);
      const stickyPage = await page(STICKY + sticky.id);
      assert.ok((await invokeResult(pet, "workspace_open", { page: "notes" })).ok !== undefined);
      const notes = await page(WORKSPACE);
      // The note opens in the editor from its row in the list.
      await waitUntil(
        async () =>
          (await evaluate(notes, `(() => { const row = [...document.querySelectorAll(".note-row-main")].find((r) => r.textContent.includes("Errands")); row?.click(); return !!document.querySelector(".note-editor .note-line-input"); })()`)) === true,
        30_000,
      );

      // The pet's window shows the project's page from here on.
      await evaluate(pet, `location.href = ${JSON.stringify(`${WORKSPACE}#projects`)}; true`);
      await waitUntil(
        async () =>
          (await evaluate(pet, `(() => { const tile = [...document.querySelectorAll(".project-tile")].find((t) => t.textContent.includes("Website")); tile?.click(); return !!document.querySelector(".note-field"); })()`)) === true,
        30_000,
      );

      await typeInto(
        stickyPage,
        `[...document.querySelectorAll(".sticky-lines textarea")].pop()`,
        "typed in the sticky",
        `[...document.querySelectorAll(".sticky-lines textarea")].some((t) => t.value === "typed in the sticky")`,
      );
      await typeInto(
        notes,
        `document.querySelector(".note-editor .note-line-input")`,
        "typed in the editor",
        `document.querySelector(".note-editor .note-line-input")?.value === "typed in the editor"`,
      );
      await typeInto(pet, `document.querySelector(".note-field")`, "typed in the project", `document.querySelector(".note-field")?.value === "typed in the project"`);
      await sleep(200);
      await way.end(ctx);
      const status = await Promise.race([ctx.app.exited, sleep(30_000).then(() => "still running")]);
      assert.notEqual(status, "still running", ctx.app.output);
      assert.equal(status.signal, null, ctx.app.output);

      const [a, b, work] = await readBack(home, [
        ["note_get", { id: sticky.id }],
        ["note_get", { id: other.id }],
        ["work_snapshot", { projectId: null, completed: false, offset: 0 }],
      ]);
      assert.equal(a?.text, "typed in the sticky", ctx.app.output);
      assert.equal(b?.text, "typed in the editor", ctx.app.output);
      assert.equal(b?.title, "Errands");
      assert.equal(work?.projects.find((p) => p.id === project.id)?.checkpoint, "typed in the project", ctx.app.output);
    } finally {
      for (const c of clients) await c.close().catch(() => {});
      if (ctx.app && !ctx.app.exitStatus) await stop(ctx.app);
      await way.after?.(ctx);
      if (ctx.server) {
        if (ctx.server.exitCode === null && ctx.server.signalCode === null) ctx.server.kill("SIGKILL");
        await ctx.server.exited;
      }
      removeHome(home);
    }
  });
}
