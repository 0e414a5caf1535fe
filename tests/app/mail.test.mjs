// The Contact page's "Open email" in the desktop program: the command hands the
// mail link to xdg-open, which finds the mailto handler of a temporary XDG
// configuration; the handler writes the link it got to a file. A handler that
// fails makes the page say that the e-mail program could not be opened.
// Needs a display (scripts/test-app.sh starts Xvfb).

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { missing, openWorkspace, startDesktop, stopDesktop, until as untilIn } from "../../web/e2e/desktop.mjs";
import { root } from "./launch.mjs";

const version = fs.readFileSync(path.join(root, "web/shared/buildConfig.ts"), "utf8").match(/APP_VERSION = "([^"]+)"/)[1];
const address = fs.readFileSync(path.join(root, "web/shared/buildConfig.ts"), "utf8").match(/FEEDBACK_ADDRESS = "([^"]+)"/)[1];

// A mailto handler that writes its argument to `link` and exits with the
// number in `status`, found through mimeapps.list the way xdg-open looks.
function installMailHandler(dir) {
  const files = {
    link: path.join(dir, "link.txt"),
    status: path.join(dir, "status"),
    config: path.join(dir, "config"),
    data: path.join(dir, "share"),
  };
  fs.mkdirSync(files.config, { recursive: true });
  fs.mkdirSync(path.join(files.data, "applications"), { recursive: true });
  const script = path.join(dir, "mail-handler");
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s' "$1" > '${files.link}'\nexit "$(cat '${files.status}')"\n`, { mode: 0o755 });
  fs.writeFileSync(files.status, "0");
  fs.writeFileSync(
    path.join(files.data, "applications", "nilora-test-mail.desktop"),
    `[Desktop Entry]\nType=Application\nName=Test mail\nExec=${script} %u\nMimeType=x-scheme-handler/mailto;\n`,
  );
  fs.writeFileSync(path.join(files.config, "mimeapps.list"), "[Default Applications]\nx-scheme-handler/mailto=nilora-test-mail.desktop\n");
  return files;
}

describe("feedback e-mail from the Contact page", { skip: missing ?? false }, () => {
  let desktop;
  let client;
  let mail;

  const until = (expression, ms) => untilIn(client, expression, ms);
  const evaluate = (expression) => desktop.app.evaluate(client, expression);
  const write = (text) =>
    evaluate(`(() => {
      const box = document.querySelector('textarea[aria-label="Your message"]');
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(box, ${JSON.stringify(text)});
      box.dispatchEvent(new Event("input", { bubbles: true }));
      return true;
    })()`);
  const openEmail = () =>
    evaluate(`[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Open email").click(), true`);
  const toast = () => evaluate(`document.querySelector(".toast")?.innerText ?? ""`);

  before(async () => {
    desktop = await startDesktop((home) => {
      mail = installMailHandler(path.join(home.dir, "xdg"));
      // xdg-open on no known desktop: the generic way, through mimeapps.list.
      for (const name of ["XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "BROWSER"])
        delete process.env[name];
      process.env.XDG_CONFIG_HOME = mail.config;
      process.env.XDG_DATA_DIRS = `${mail.data}:/usr/local/share:/usr/share`;
    });
    client = await openWorkspace(desktop, "contact");
    await until(`!!document.querySelector('textarea[aria-label="Your message"]')`);
  });

  after(() => stopDesktop(desktop, client));

  test("the handler gets the exact link", async () => {
    await evaluate(`[...document.querySelectorAll("[role=radio]")].find((b) => b.textContent.includes("Feature idea")).click(), true`);
    await write("a b\r\nc é");
    await until(`!document.querySelector("button.is-primary").disabled`);
    await openEmail();
    await until(`document.querySelector(".toast")?.innerText === "Your email app is open. Press Send there."`);
    assert.equal(
      fs.readFileSync(mail.link, "utf8"),
      `mailto:${address}?subject=Nilo%3A%20a%20feature%20idea&body=a%20b%0D%0Ac%20%C3%A9%0D%0A%0D%0A---%0D%0ANilo%20${version}`,
    );
  });

  test("a handler that fails is reported, not taken for success", async () => {
    fs.rmSync(mail.link);
    fs.writeFileSync(mail.status, "3");
    await write("second try");
    await openEmail();
    await until(`document.querySelector(".toast")?.innerText === "Couldn't open your email app"`);
    assert.match(fs.readFileSync(mail.link, "utf8"), /^mailto:.*body=second%20try%0D%0A/);
    assert.equal(await toast(), "Couldn't open your email app");
  });

  test("Help & about shows the running version and leads back here", async () => {
    await evaluate(`location.hash = "about", true`);
    await until(`[...document.querySelectorAll("p")].some((p) => p.textContent === "Nilora ${version}")`);
    await evaluate(`[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Write to us").click(), true`);
    await until(`location.hash === "#contact" && !!document.querySelector('textarea[aria-label="Your message"]')`);
  });
});
