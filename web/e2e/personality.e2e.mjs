// Browser tests of the Personality & voice page against the browser preview
// backend. Run after `vite build`: node --test e2e/personality.e2e.mjs
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { browserSuite, shots } from "./workspaceServer.mjs";

const suite = browserSuite();

/** The page opened from another preview window, whose backend records every command. */
async function openPage({ language = "en", theme = "light", viewport = { width: 1200, height: 900 } } = {}) {
  const context = await suite.browser.newContext({ viewport, colorScheme: theme });
  await context.addInitScript((lang) => window.localStorage.setItem("nilo-language", lang), language);
  const host = await context.newPage();
  await host.goto(`${suite.server.origin}/settings.html#today`);
  await host.waitForFunction(() => typeof window.__quillmateMock === "function");
  await host.evaluate(() => {
    const real = window.__quillmateMock;
    window.__real = real;
    window.__calls = [];
    window.__quillmateMock = (command, args) => {
      window.__calls.push({ command, args: JSON.parse(JSON.stringify(args ?? {})) });
      return real(command, args);
    };
  });
  const errors = [];
  const [page] = await Promise.all([
    context.waitForEvent("page"),
    host.evaluate(() => window.open("/settings.html#personality", "workspace", "width=1200,height=900")),
  ]);
  page.on("pageerror", (e) => errors.push(e.message));
  await page.setViewportSize(viewport);
  await page.locator(".style-cards").waitFor();
  const calls = (command) => host.evaluate((c) => window.__calls.filter((x) => x.command === c).map((x) => x.args), command);
  const mock = (command, args = {}) => host.evaluate(([c, a]) => window.__real(c, a), [command, args]);
  return { page, host, context, errors, calls, mock };
}

describe("Personality & voice page", () => {
  it("saves the style, the chattiness and the voice switches", async () => {
    const { page, context, errors, calls, mock } = await openPage();
    await mock("prefs_set", { patch: { voiceEnabled: false } });
    const cards = page.locator(".style-cards").getByRole("radio");
    assert.equal(await cards.count(), 3);
    await cards.nth(1).click();
    await page.locator('.style-card.is-chosen', { hasText: "Coach" }).waitFor();
    assert.deepEqual(await calls("profile_set"), [{ patch: { personality: "coach" } }]);

    await page.getByRole("combobox", { name: "How much Nilo talks" }).click();
    await page.getByRole("option", { name: /Chatty/ }).click();
    await page.locator(".setting-row", { hasText: "More little moments and activities through the day." }).first().waitFor();
    assert.deepEqual((await calls("profile_set")).at(-1), { patch: { chattiness: "chatty" } });

    // With the voice off every moment shows off; Pats and pokes turns the voice on in one save.
    const pats = page.getByRole("switch", { name: "Pats and pokes" });
    assert.equal(await pats.getAttribute("aria-checked"), "false");
    assert.equal(await page.getByRole("switch", { name: "Reminders" }).getAttribute("aria-checked"), "false");
    const before = (await calls("prefs_set")).length;
    await pats.click();
    await page.waitForFunction(() => document.querySelector('[role="switch"][aria-checked="true"]'));
    const saved = (await calls("prefs_set")).slice(before);
    assert.equal(saved.length, 1);
    assert.equal(saved[0].patch.voiceEnabled, true);
    assert.equal(saved[0].patch.voiceMoments.touch, true);
    assert.equal(await page.getByRole("switch", { name: "Nilo’s voice" }).getAttribute("aria-checked"), "true");

    // The volume saves once when the key is let go.
    const slider = page.getByRole("slider");
    await slider.focus();
    const volumeBefore = (await calls("prefs_set")).length;
    await page.keyboard.press("ArrowLeft");
    for (const deadline = Date.now() + 10_000; (await calls("prefs_set")).length === volumeBefore && Date.now() < deadline; )
      await new Promise((r) => setTimeout(r, 20));
    const volume = (await calls("prefs_set")).slice(volumeBefore);
    assert.equal(volume.length, 1);
    assert.equal(typeof volume[0].patch.voiceVolume, "number");
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("Test says why Nilo stays quiet during a call", async () => {
    const { page, host, context, mock } = await openPage();
    await mock("prefs_set", { patch: { voiceEnabled: true, voiceVolume: 60 } });
    await host.evaluate(() => window.quillmate.state({ meeting: true }));
    await page.getByRole("button", { name: /Test/ }).click();
    await page.getByRole("status").filter({ hasText: "because of a call" }).waitFor();
    await context.close();
  });

  for (const language of ["en", "hinglish"]) {
    for (const theme of ["light", "dark"]) {
      it(`draws in ${language}, ${theme}`, async () => {
        const { page, context, errors } = await openPage({ language, theme });
        await page.locator(".page-title").waitFor();
        const titles = await page.locator(".section-title").allInnerTexts();
        if (language === "en") {
          assert.deepEqual(titles, ["Talking style", "Sound", "Sounds: messages", "Sounds: play"]);
        } else {
          assert.equal(titles.at(-1), "Sounds: khelna");
          assert.ok(await page.getByText("Dost", { exact: true }).count());
        }
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: `${shots}personality-${theme}-${language}.png`, fullPage: true });
        assert.deepEqual(errors, []);
        await context.close();
      });
    }
  }
});
