// The start of every page: theme first (it does not wait for the native side),
// then the language and the platform (asked side by side), and only then the
// page's root component.
//
// The root component comes with its own module (the page's view: React's DOM
// renderer and every component), fetched once the document has loaded.
// Compiling it is most of a page's start (the web engine keeps no compiled code
// for our own scheme), and the program finishes its own start only after the
// pet page's load, answering no page call before: the first calls go out
// before the load, and the view is compiled while the program answers them,
// instead of the program waiting for the compile. Nothing is drawn before the
// view and the answers are both there, as before.
import { startAppearanceSync, startLanguageSync } from "./appearance";
import { loadPlatform } from "./platform";

export type PageClass = "pet-window" | "settings-window" | "sticky-window";

/** A page's view module: draws the page's root component into the element. */
export interface PageView {
  showPage(element: HTMLElement): void;
}

export async function startPage(bodyClass: PageClass, view: () => Promise<PageView>): Promise<void> {
  document.body.classList.add(bodyClass);
  startAppearanceSync();
  const [{ showPage }] = await Promise.all([loaded().then(view), startLanguageSync(), loadPlatform()]);
  const element = document.getElementById("root");
  if (!element) throw new Error("the page has no #root element");
  showPage(element);
}

/** Resolves once the document's load event has passed (a fetch begun before it would hold it). */
function loaded(): Promise<void> {
  if (document.readyState === "complete") return Promise.resolve();
  return new Promise((resolve) => window.addEventListener("load", () => resolve(), { once: true }));
}

/** The note id of a sticky-note window: the address text after "#", percent-decoded. */
export function noteIdFromAddress(hash = window.location.hash): string {
  const raw = hash.startsWith("#") ? hash.slice(1) : hash;
  try {
    return decodeURIComponent(raw);
  } catch {
    return raw;
  }
}
