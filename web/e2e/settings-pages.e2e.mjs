// Browser tests of the Breaks & timing, Reminders & quiet mode and Reminders
// pages against the preview backend, with their screenshots in both themes and
// languages. Run after `vite build`: node --test e2e/settings-pages.e2e.mjs
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { browserSuite, recordingHost, shots } from "./workspaceServer.mjs";

const suite = browserSuite();

/** The page in its own window over the backend of a first one, which records every command. */
async function openRecorded(hash, { viewport = { width: 1280, height: 900 } } = {}) {
  const context = await suite.browser.newContext({ viewport });
  const { host, calls: recorded, mock: invoke } = await recordingHost(context, suite.server.origin);
  const errors = [];
  const [page] = await Promise.all([
    context.waitForEvent("page"),
    host.evaluate((h) => window.open(`/settings.html#${h}`, "workspace", "width=1280,height=900"), hash),
  ]);
  page.on("pageerror", (e) => errors.push(e.message));
  await page.setViewportSize(viewport);
  await page.locator(".workspace").waitFor();
  const calls = async (command) => (await recorded(command)).map((x) => x.args);
  return { page, context, calls, invoke, errors };
}

const toast = (page, text) => page.locator(".toast", { hasText: text }).waitFor();

describe("breaks page", () => {
  it("turns a break off with 0, sets an interval in hours and a timer in minutes, each sent and announced", async () => {
    const { page, context, calls, errors } = await openRecorded("nudges");
    await page.getByRole("heading", { level: 1, name: "Breaks & timing" }).waitFor();
    assert.equal(await page.locator(".break-card").count(), 5);

    const move = page.getByRole("textbox", { name: "Move: how often" });
    await move.fill("0");
    await move.press("Enter");
    await toast(page, "Move: off");
    const moveCard = page.getByRole("article", { name: "Move" });
    await moveCard.getByRole("textbox").waitFor({ state: "detached" });
    assert.equal(await moveCard.locator(".break-chip").innerText(), "Off");

    await page.getByRole("combobox", { name: "Drink water: how often: unit" }).selectOption("hours");
    const water = page.getByRole("textbox", { name: "Drink water: how often" });
    await water.fill("1.5");
    await water.press("Enter");
    await toast(page, "Drink water: every 1.5 hours");

    await page.getByRole("combobox", { name: "Stretch and posture: timer after Start: unit" }).selectOption("minutes");
    const timer = page.getByRole("textbox", { name: "Stretch and posture: timer after Start" });
    await timer.fill("2.5");
    await timer.press("Enter");
    await toast(page, "Stretch and posture: timer 2 minutes 30 seconds");

    const eyes = page.getByRole("textbox", { name: "Rest your eyes: how often" });
    await eyes.fill("8761");
    await page.getByRole("combobox", { name: "Rest your eyes: how often: unit" }).selectOption("hours");
    await page.getByRole("alert").filter({ hasText: "Choose from 1 minute to 365 days." }).waitFor();

    assert.deepEqual(await calls("nudge_set"), [
      { kind: "move", enabled: false, intervalMinutes: 30 },
      { kind: "water", enabled: true, intervalMinutes: 90 },
    ]);
    assert.deepEqual(await calls("nudge_timer_set"), [{ kind: "stretch", seconds: 150 }]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("resets to the recommended values and Undo brings back what was shown", async () => {
    const { page, context, invoke } = await openRecorded("breaks");
    await invoke("nudge_set", { kind: "water", enabled: true, intervalMinutes: 30 });
    const waterCard = page.getByRole("article", { name: "Drink water" });
    await waterCard.getByText("Use recommended (1 hour)").waitFor();
    await page.getByRole("button", { name: "Reset all to recommended" }).click();
    await toast(page, "Health breaks set back to the recommended times");
    await waterCard.getByText("Use recommended (1 hour)").waitFor({ state: "detached" });
    await page.locator(".toast").getByRole("button", { name: "Undo" }).click();
    await waterCard.getByText("Use recommended (1 hour)").waitFor();
    assert.equal((await invoke("nudges_get")).find((n) => n.kind === "water").intervalMinutes, 30);
    await context.close();
  });

  it("shows the pause banner, and Resume ends the pause; break hours keep their two ends apart", async () => {
    const { page, context, calls, invoke } = await openRecorded("breaks");
    await invoke("nudges_pause", { minutes: 30 });
    const banner = page.locator(".paused-banner");
    await banner.waitFor();
    assert.match(await banner.innerText(), /Health breaks are paused until .+\. Reminders still come\./);
    assert.equal(await page.locator(".break-chip").first().innerText(), "Paused");
    await banner.getByRole("button", { name: "Resume" }).click();
    await toast(page, "Health breaks are back on");
    await banner.waitFor({ state: "detached" });

    const from = page.getByLabel("Breaks start at");
    await from.fill("21:00");
    await from.fill("22:00");
    await page.getByLabel("Breaks end at").fill("06:00");
    await page.getByText("Outside these hours Nilo stays quiet (runs overnight).").waitFor();
    assert.deepEqual(await calls("prefs_set"), [{ patch: { activeFrom: "22:00" } }, { patch: { activeUntil: "06:00" } }]);
    await context.close();
  });
});

describe("quiet page", () => {
  it("pauses for a typed length with Undo, then resumes; the switch follows quiet mode", async () => {
    const { page, context, calls } = await openRecorded("quiet");
    await page.getByRole("heading", { level: 1, name: "Reminders & quiet mode" }).waitFor();
    const length = page.getByRole("textbox", { name: "Pause for" });
    await length.fill("2");
    await length.press("Enter");
    await page.getByRole("button", { name: "Pause break reminders" }).click();
    await toast(page, "Break reminders and chat paused for 2 hours");
    await page.getByText("Break reminders and chat are paused").waitFor();
    await page.locator(".toast").getByRole("button", { name: "Undo" }).click();
    await page.getByText("Pause for the rest of today").waitFor();

    await page.getByText("Pause for the rest of today").click();
    await toast(page, "Break reminders and chat paused for today");
    await page.getByRole("button", { name: "Resume break reminders" }).click();
    await toast(page, "Break reminders and chat are back on");
    assert.equal(await page.locator(".toast").getByRole("button", { name: "Undo" }).count(), 0);

    const hold = page.getByRole("switch", { name: "Hold all reminder popups" });
    await hold.click();
    await page.getByText("Scheduled reminders wait while Quiet mode is on.").waitFor();
    assert.equal(await hold.getAttribute("aria-checked"), "true");
    const pauses = (await calls("nudges_pause")).map((a) => a.minutes);
    assert.deepEqual([pauses[0], pauses[1], pauses[3]], [120, 0, 0]);
    assert.ok(pauses[2] >= 1 && pauses[2] <= 1440);
    assert.deepEqual(await calls("dnd_set"), [{ on: true }]);
    await context.close();
  });
});

describe("reminders page", () => {
  it("adds, lists in time order, edits and deletes after the question", async () => {
    const { page, context, calls, invoke, errors } = await openRecorded("reminders");
    await page.getByRole("heading", { level: 1, name: "Reminders" }).waitFor();
    await page.getByText("No reminders yet. Add one above.").waitFor();
    const later = new Date(Date.now() + 3 * 86_400_000);
    const day = `${later.getFullYear()}-${String(later.getMonth() + 1).padStart(2, "0")}-${String(later.getDate()).padStart(2, "0")}`;
    await invoke("reminder_create", { text: "Later one", due: `${day}T10:00`, repeat: null, afterCall: false });

    const form = page.locator(".reminder-form").first();
    await form.getByPlaceholder("Call the doctor").fill("Call the doctor");
    await form.getByRole("button", { name: "Add reminder" }).click();
    await toast(page, "Reminder added");
    await page.getByRole("heading", { name: "Upcoming (2)" }).waitFor();
    assert.equal(await form.getByPlaceholder("Call the doctor").inputValue(), "");
    assert.deepEqual(
      await page.locator(".reminder-title").allInnerTexts(),
      ["Call the doctor", "Later one"],
    );

    await page.locator(".reminder-row", { hasText: "Call the doctor" }).getByRole("button", { name: "Edit" }).click();
    const edit = page.locator(".reminder-row.is-editing .reminder-form");
    await edit.getByPlaceholder("Call the doctor").fill("Call the dentist");
    await edit.getByRole("button", { name: "Save" }).click();
    await toast(page, "Reminder saved");
    await page.locator(".reminder-title", { hasText: "Call the dentist" }).waitFor();

    await page.locator(".reminder-row", { hasText: "Later one" }).getByRole("button", { name: "Delete" }).click();
    const dialog = page.getByRole("dialog", { name: "Delete this reminder?" });
    await dialog.waitFor();
    assert.match(await dialog.innerText(), /“Later one”/);
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Keep it");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await page.locator(".reminder-row", { hasText: "Later one" }).getByRole("button", { name: "Delete" }).click();
    await dialog.getByRole("button", { name: "Delete" }).click();
    await toast(page, "Reminder deleted");
    await page.locator(".reminder-title", { hasText: "Later one" }).waitFor({ state: "detached" });
    assert.equal((await calls("reminder_delete")).length, 1);
    assert.equal((await calls("reminder_create")).length, 2);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it("a second click on Add while the save runs adds one reminder", async () => {
    const { page, context, calls, invoke } = await openRecorded("reminders");
    const form = page.locator(".reminder-form").first();
    await form.getByPlaceholder("Call the doctor").fill("Water the plants");
    await form.getByRole("button", { name: "Add reminder" }).dblclick();
    await toast(page, "Reminder added");
    assert.equal((await calls("reminder_create")).length, 1);
    assert.equal((await invoke("reminders_active")).length, 1);
    await context.close();
  });

  it("sets the snooze length and the default time", async () => {
    const { page, context, calls } = await openRecorded("reminders");
    const snooze = page.getByRole("textbox", { name: "Snooze length" });
    await snooze.fill("15");
    await snooze.press("Enter");
    await toast(page, "Snooze is now 15 minutes");
    await snooze.fill("3");
    await snooze.press("Enter");
    await page.getByRole("alert").filter({ hasText: "Choose from 5 minutes to 2 hours." }).waitFor();
    await page.locator(".setting-row", { hasText: "Time when none is given" }).locator("input").fill("08:30");
    assert.deepEqual(await calls("prefs_set"), [{ patch: { snoozeMinutes: 15 } }, { patch: { defaultTime: "08:30" } }]);
    // The quick-add shortcut is changed here as on the Keyboard shortcuts page: click, then press the keys.
    const shortcutRow = page.locator(".setting-row", { hasText: "Quick add shortcut" });
    await shortcutRow.getByRole("button", { name: "Shortcut Ctrl+Shift+Space. Click to change" }).click();
    await page.keyboard.press("Control+Alt+KeyR");
    await toast(page, "Shortcut is now Ctrl+Alt+R");
    assert.deepEqual((await calls("prefs_set")).at(-1), { patch: { shortcut: "Ctrl+Alt+R" } });
    await shortcutRow.getByRole("button", { name: "Reset" }).click();
    await toast(page, "Shortcut is now Ctrl+Shift+Space");
    await context.close();
  });
});

describe("screenshots", () => {
  it("breaks, quiet and reminders in light and dark, English and Hinglish", async () => {
    for (const language of ["en", "hinglish"]) {
      for (const theme of ["light", "dark"]) {
        const { page, context, invoke } = await openRecorded("breaks", { viewport: { width: 1280, height: 1500 } });
        await page.locator(".topbar").getByRole("radio", { name: theme === "light" ? "Light" : "Dark" }).click();
        if (language === "hinglish") {
          await invoke("prefs_set", { patch: { language: "hinglish" } });
          await page.getByRole("heading", { name: "Tumhare breaks" }).waitFor();
        }
        await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
        await invoke("nudges_pause", { minutes: 45 });
        await invoke("nudge_set", { kind: "water", enabled: false, intervalMinutes: 60 });
        await invoke("nudge_timer_set", { kind: "eyes", seconds: 40 });
        await page.locator(".paused-banner").waitFor();
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: `${shots}breaks-${theme}-${language}.png`, fullPage: true });

        await page.evaluate(() => (location.hash = "quiet"));
        await page.locator(".quiet-pause, .setting-row button.action-button").first().waitFor();
        await page.screenshot({ path: `${shots}quiet-${theme}-${language}.png`, fullPage: true });

        const soon = new Date(Date.now() + 2 * 3_600_000);
        const pad = (n) => String(n).padStart(2, "0");
        const at = `${soon.getFullYear()}-${pad(soon.getMonth() + 1)}-${pad(soon.getDate())}T${pad(soon.getHours())}:${pad(soon.getMinutes())}`;
        await invoke("reminder_create", { text: "Call the doctor", due: at, repeat: null, afterCall: false });
        await invoke("reminder_create", { text: "Water", due: at, repeat: { freq: "interval", minutes: 90 }, afterCall: false });
        await invoke("reminder_create", { text: "Team stand-up", due: at, repeat: { freq: "weekdays" }, afterCall: false });
        await page.evaluate(() => (location.hash = "reminders"));
        await page.locator(".reminder-row").nth(2).waitFor();
        await page.locator(".reminder-form").first().getByRole("combobox").click();
        await page.getByRole("option").last().click();
        await page.locator(".reminder-note").waitFor();
        await page.screenshot({ path: `${shots}reminders-${theme}-${language}.png`, fullPage: true });
        await page.locator(".reminder-row").first().getByRole("button").last().click();
        await page.getByRole("dialog").waitFor();
        await page.screenshot({ path: `${shots}reminders-delete-${theme}-${language}.png` });
        await context.close();
      }
    }
  });
});
