// Starting the desktop program for the tests that drive its pages: on a home
// of its own, its pet page reached over DevTools once the page has its bridge.
import fs from "node:fs";
import { fileURLToPath } from "node:url";

const launcher = fileURLToPath(new URL("../../tests/app/launch.mjs", import.meta.url));

/** Why the desktop program cannot be driven here, or null. */
export const missing = !fs.existsSync(launcher)
  ? "the desktop test launcher is not in this tree"
  : !process.env.DISPLAY
    ? "no display (run it through scripts/test-app.sh)"
    : null;

export { setTimeout as sleep } from "node:timers/promises";

/** Polls an expression in a page until it is truthy (the launcher's `until`). */
export async function until(client, expression, ms, step) {
  return (await import(launcher)).until(client, expression, ms, step);
}

/**
 * Launches the program and connects to its pet page. `prepare` runs on the
 * fresh home before the launch, for what the program must find there.
 */
export async function startDesktop(prepare = () => undefined) {
  const app = await import(launcher);
  const desktop = { app, home: app.makeHome() };
  try {
    prepare(desktop.home);
    desktop.port = await app.freePort();
    desktop.child = app.launch(desktop.home, desktop.port);
    desktop.pet = await app.connect(desktop.port, await app.waitForTarget(desktop.port, "nilo://app/pet.html", desktop.child));
    await app.waitForBridge(desktop.pet);
    return desktop;
  } catch (e) {
    await stopDesktop(desktop, desktop.pet);
    throw e;
  }
}

/**
 * Points the pet window at a workspace page and connects to it: no shell
 * menu opens the workspace yet. The pet page's connection is closed.
 */
export async function openWorkspace(desktop, hash) {
  const { app, port, child, pet } = desktop;
  await app.evaluate(pet, `location.href = ${JSON.stringify(`nilo://app/settings.html#${hash}`)}; true`);
  await pet.close().catch(() => undefined);
  return await app.connect(port, await app.waitForTarget(port, "nilo://app/settings.html", child));
}

/** Closes the given connections, stops the program and removes its home. */
export async function stopDesktop(desktop, ...clients) {
  for (const client of clients) await client?.close().catch(() => undefined);
  if (desktop?.child) await desktop.app.stop(desktop.child);
  if (desktop?.home) desktop.app.removeHome(desktop.home);
}

/** A command answered by the native side, sent as the pages send it. */
export async function invokeNative(client, command, args = {}) {
  return (await import(launcher)).invoke(client, command, args);
}

/** Switches the workspace to a page and waits for an element of it. */
export async function showPage(client, hash, ready) {
  const app = await import(launcher);
  await app.evaluate(client, `location.hash = ${JSON.stringify(hash)}, true`);
  await until(client, `!!document.querySelector(${JSON.stringify(ready)})`);
}

/** Types into a field as a user would, so React sees the change; the field keeps the focus. */
export async function typeInto(client, selector, text) {
  const app = await import(launcher);
  return app.evaluate(
    client,
    `(() => {
      const el = document.querySelector(${JSON.stringify(selector)});
      const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
      Object.getOwnPropertyDescriptor(proto, "value").set.call(el, ${JSON.stringify(text)});
      el.dispatchEvent(new Event("input", { bubbles: true }));
      el.focus();
      return true;
    })()`,
  );
}
