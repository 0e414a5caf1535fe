// Browser tests of the Help & about and Contact pages against the browser
// preview backend. Run after `vite build`: node --test e2e/help.e2e.mjs
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { browserSuite, shots } from "./workspaceServer.mjs";

const suite = browserSuite();

/** A context whose pages record what the preview opens with window.open (its mail and download links). */
async function recordingContext(permissions = ["clipboard-read", "clipboard-write"]) {
  const context = await suite.browser.newContext({ viewport: { width: 1280, height: 900 } });
  await context.grantPermissions(permissions, { origin: suite.server.origin });
  await context.addInitScript(() => {
    window.__opened = [];
    window.__realOpen = window.open.bind(window);
    window.open = (url) => {
      window.__opened.push(String(url));
      return null;
    };
  });
  return context;
}

async function open(hash, { permissions } = {}) {
  const context = await recordingContext(permissions);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${suite.server.origin}/settings.html#${hash}`);
  await page.locator(".workspace").waitFor();
  const opened = () => page.evaluate(() => window.__opened);
  return { page, context, errors, opened };
}

/**
 * A page opened from another preview window uses that window's backend, as the
 * preview's own windows do; there the named commands get the given answers.
 */
async function openAnswering(hash, answers) {
  const context = await recordingContext();
  const host = await context.newPage();
  await host.goto(`${suite.server.origin}/settings.html#today`);
  await host.waitForFunction(() => typeof window.__quillmateMock === "function");
  await host.evaluate((replaced) => {
    const real = window.__quillmateMock;
    window.__quillmateMock = (command, args) =>
      command in replaced ? Promise.resolve(replaced[command]) : real(command, args);
  }, answers);
  const [page] = await Promise.all([
    context.waitForEvent("page"),
    host.evaluate((h) => window.__realOpen(`/settings.html#${h}`, "workspace", "width=1200,height=800"), hash),
  ]);
  await page.locator(".workspace").waitFor();
  const opened = () => host.evaluate(() => window.__opened);
  return { page, context, opened };
}

const toast = (page, text) => page.locator(".toast", { hasText: text }).waitFor();

describe("help & about page", () => {
  it("shows the version, the days together, the shortcut and the font licence", async () => {
    const { page, context, errors } = await open("about");
    await page.getByRole("heading", { level: 1, name: "Help & about" }).waitFor();
    await page.getByText("Nilora 0.1.0", { exact: true }).waitFor();
    await page.getByText("1 day together · Founding Friend", { exact: true }).waitFor();
    assert.deepEqual(await page.locator(".how-to dt").allInnerTexts(), [
      "Click",
      "Ctrl+Shift+Space",
      "Type",
      "Drag",
      "Done / Later / Skip",
    ]);
    await page.evaluate(() => window.__quillmateMock("prefs_set", { patch: { shortcut: "Ctrl+Alt+J" } }));
    await page.locator(".how-to dt", { hasText: "Ctrl+Alt+J" }).waitFor();

    const license = page.locator(".license-text");
    assert.equal(await license.isVisible(), false);
    await page.getByText("Manrope · SIL Open Font License 1.1", { exact: true }).click();
    assert.match(await license.innerText(), /SIL OPEN FONT LICENSE Version 1\.1/);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("the switch stores updateCheck, and Write to us leads to Contact", async () => {
    const { page, context } = await open("about");
    const toggle = page.locator(".setting-row", { hasText: "Check for updates automatically" }).getByRole("switch");
    await page.waitForFunction((el) => el.getAttribute("aria-checked") === "true", await toggle.elementHandle());
    await toggle.click();
    await page.waitForFunction((el) => el.getAttribute("aria-checked") === "false", await toggle.elementHandle());
    assert.equal(await page.evaluate(() => window.__quillmateMock("prefs_get", {}).then((p) => p.updateCheck)), false);
    await page.getByRole("button", { name: "Write to us" }).click();
    await page.getByRole("heading", { level: 1, name: "Contact us" }).waitFor();
    assert.equal(await page.evaluate(() => location.hash), "#contact");
    await context.close();
  });

  it("a check answers in the status line; a newer version offers its download", async () => {
    const current = await open("about");
    await current.page.getByRole("button", { name: "Check for updates" }).click();
    await current.page.locator(".update-status", { hasText: "You have the newest version." }).waitFor();
    assert.equal(await current.page.getByRole("button", { name: /Download Nilo/ }).count(), 0);
    await current.context.close();

    const { page, context, opened } = await openAnswering("about", { update_check_now: { status: "newer", version: "0.3.0" } });
    await page.getByRole("button", { name: "Check for updates" }).click();
    await page.locator(".update-status", { hasText: "Nilo 0.3.0 is ready." }).waitFor();
    await page.getByRole("button", { name: "Download Nilo 0.3.0" }).click();
    await page.waitForFunction(async () => (await window.opener.__opened).length === 1);
    assert.deepEqual(await opened(), ["https://nilora.app/download"]);
    await page.screenshot({ path: `${shots}help-about-newer.png`, fullPage: true });
    await context.close();
  });
});

describe("contact page", () => {
  it("opens the exact mail link and says so", async () => {
    const { page, context, errors, opened } = await open("contact");
    const send = page.getByRole("button", { name: "Open email" });
    assert.equal(await send.isDisabled(), true);
    await page.getByRole("radio", { name: "Feature idea" }).click();
    assert.equal(await page.getByRole("radio", { name: "Feature idea" }).getAttribute("aria-checked"), "true");
    const message = page.getByRole("textbox", { name: "Your message" });
    assert.equal(await message.getAttribute("placeholder"), "What would you like Nilo to do?");
    await message.fill("   \n ");
    assert.equal(await send.isDisabled(), true);
    await message.fill("a b");
    await page.getByText("3 / 1000", { exact: true }).waitFor();
    await send.click();
    await toast(page, "Your email app is open. Press Send there.");
    assert.deepEqual(await opened(), [
      "mailto:feedback@nilora.app?subject=Nilo%3A%20a%20feature%20idea&body=a%20b%0D%0A%0D%0A---%0D%0ANilo%200.1.0",
    ]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("refuses a link that is too long with the native sentence", async () => {
    const { page, context, opened } = await open("contact");
    await page.getByRole("textbox", { name: "Your message" }).fill("é".repeat(700));
    await page.getByText("700 / 1000", { exact: true }).waitFor();
    await page.getByRole("button", { name: "Open email" }).click();
    await toast(page, "That message is too long for an email link. Copy it instead");
    assert.deepEqual(await opened(), []);
    await context.close();
  });

  it("keeps the unsent message while other pages are shown", async () => {
    const { page, context } = await open("contact");
    await page.getByRole("radio", { name: "Something else" }).click();
    await page.getByRole("textbox", { name: "Your message" }).fill("half a thought");
    await page.evaluate(() => (location.hash = "about"));
    await page.getByRole("heading", { level: 1, name: "Help & about" }).waitFor();
    await page.evaluate(() => (location.hash = "contact"));
    assert.equal(await page.getByRole("textbox", { name: "Your message" }).inputValue(), "half a thought");
    assert.equal(await page.getByRole("radio", { name: "Something else" }).getAttribute("aria-checked"), "true");
    await context.close();
  });

  it("copies the trimmed message and the address", async () => {
    const { page, context } = await open("contact");
    await page.getByRole("textbox", { name: "Your message" }).fill("  see this  \n");
    await page.getByRole("button", { name: "Copy message" }).click();
    await toast(page, "Message copied");
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "see this");
    await page.getByRole("button", { name: "Copy address" }).click();
    await toast(page, "Address copied");
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "feedback@nilora.app");
    await page.screenshot({ path: `${shots}help-contact.png`, fullPage: true });
    await context.close();
  });

  it("tells how to copy by hand when the clipboard refuses", async () => {
    const { page, context } = await open("contact", { permissions: [] });
    await page.evaluate(() => {
      navigator.clipboard.writeText = () => Promise.reject(new Error("denied"));
    });
    await page.getByRole("button", { name: "Copy address" }).click();
    await toast(page, "Couldn’t copy. Select the text and press Ctrl+C.");
    await context.close();
  });
});
