// Opens every built page in headless Chromium on the browser preview backend, in
// English and Hinglish, light and dark, and checks that it starts cleanly.
// Run after `vite build`: node e2e/preview.mjs
import { launchChromium, serveDist } from "./workspaceServer.mjs";

const server = await serveDist();
const { origin } = server;
const browser = await launchChromium();

const pages = [
  { path: "/pet.html", titles: { en: "Nilo", hinglish: "Nilo" }, bodyClass: "pet-window" },
  { path: "/settings.html#general", titles: { en: "Nilo · Your daily quillmate", hinglish: "Nilo · Tumhara roz ka saathi" }, bodyClass: "settings-window" },
  { path: "/sticky.html#preview-note-1", titles: { en: "Nilo sticky note", hinglish: "Nilo ka sticky note" }, bodyClass: "sticky-window note-color-sky" },
];
const background = { light: "#f0eef8", dark: "#0b0a12" };

const failures = [];
const check = (label, actual, expected) => {
  if (JSON.stringify(actual) !== JSON.stringify(expected)) failures.push(`${label}: got ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}`);
};

async function openPage(context, path, label) {
  const page = await context.newPage();
  const problems = [];
  page.on("console", (m) => {
    // The page icon is drawn from the robot's pictures, which this check does not need.
    if (m.location().url.endsWith("/nilo-icon.svg")) return;
    // The software GL driver's own performance notes on the robot's 3D stage.
    if (m.text().includes("GL Driver Message")) return;
    if (m.type() === "error" || m.type() === "warning") problems.push(`${m.type()}: ${m.text()}`);
  });
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("requestfailed", (r) => problems.push(`request failed: ${r.url()}`));
  await page.goto(origin + path);
  await page.waitForFunction(() => (document.getElementById("root")?.childElementCount ?? 0) > 0, null, { timeout: 10_000 });
  // The settings answer arrives through the preview backend, which is fetched on first use.
  await page.waitForFunction(() => typeof window.__quillmateMock === "function", null, { timeout: 10_000 });
  // The font is bundled with the pages: loading it must not reach outside the origin.
  await page.evaluate(() => document.fonts.load('16px "Manrope Variable"'));
  // A sticky note's window takes the note's colour once the note is read.
  if (path.startsWith("/sticky")) await page.locator(".sticky-sheet").waitFor({ timeout: 10_000 });
  return { page, problems, label };
}

async function pageState(page) {
  return page.evaluate(() => ({
    lang: document.documentElement.lang,
    title: document.title,
    theme: document.documentElement.getAttribute("data-theme"),
    bg: getComputedStyle(document.documentElement).getPropertyValue("--bg").trim(),
    bodyClass: document.body.className,
    font: document.fonts.check('16px "Manrope Variable"'),
    text: document.body.innerText,
  }));
}

try {
  for (const { path, titles, bodyClass } of pages) {
    for (const language of ["en", "hinglish"]) {
      for (const theme of ["light", "dark"]) {
        const label = `${path} ${language} ${theme}`;
        const context = await browser.newContext({ colorScheme: theme });
        await context.addInitScript(
          ([lang, look]) => {
            window.localStorage.setItem("nilo-language", lang);
            window.localStorage.setItem("nilo-appearance", look);
          },
          [language, theme],
        );
        const { page, problems } = await openPage(context, path, label);
        const state = await pageState(page);
        check(`${label} lang`, state.lang, language === "hinglish" ? "hi-Latn" : "en");
        check(`${label} title`, state.title, titles[language]);
        check(`${label} body class`, state.bodyClass, bodyClass);
        check(`${label} tokens`, state.bg, background[theme]);
        check(`${label} font`, state.font, true);
        if (path.startsWith("/settings")) {
          const heading = language === "hinglish" ? "Look aur startup" : "Appearance & startup";
          check(`${label} text`, state.text.includes(heading), true);
          // A forced theme wins over the system's colours in every window.
          const forced = theme === "dark" ? "light" : "dark";
          await page.evaluate((look) => window.__quillmateMock("prefs_set", { patch: { appearance: look } }), forced);
          await page.waitForFunction((look) => document.documentElement.getAttribute("data-theme") === look, forced);
          check(`${label} forced tokens`, (await pageState(page)).bg, background[forced]);
        }
        check(`${label} console`, problems, []);
        await context.close();
      }
    }
  }

  // A sticky window opened by a preview window uses the opener's data and hears its events.
  const context = await browser.newContext();
  const { page: opener, problems } = await openPage(context, "/settings.html#notes", "opener");
  const [popup] = await Promise.all([
    context.waitForEvent("page"),
    opener.evaluate(() => window.__quillmateMock("note_sticky_new", {})),
  ]);
  await popup.waitForFunction(() => typeof window.__quillmateMock === "function", null, { timeout: 10_000 });
  const noteId = await popup.evaluate(() => decodeURIComponent(location.hash.slice(1)));
  const fromPopup = await popup.evaluate((id) => window.__quillmateMock("note_get", { id }).then((n) => n.id), noteId);
  check("sticky popup reads the opener's note", fromPopup, noteId);
  const heard = popup.evaluate(
    () =>
      new Promise((ok) => {
        (window.opener ?? window).addEventListener("data://changed", (e) => ok(e.detail), { once: true });
      }),
  );
  await opener.evaluate((id) => window.__quillmateMock("note_set", { id, flags: { pinned: true } }), noteId);
  check("sticky popup hears the opener's change", await heard, "notes");
  check("opener console", problems, []);
  await context.close();
} finally {
  await browser.close();
  await server.close();
}

if (failures.length > 0) {
  console.error(`preview pages: ${failures.length} failure(s)\n  ${failures.join("\n  ")}`);
  process.exit(1);
}
console.log("preview pages: every page started in English and Hinglish, light and dark");
