// The start of every page: theme first (it does not wait for the native side),
// then the language and the platform (asked side by side), and only then the
// page's root component.
//
// The root component comes with its own module (the page's view: React's DOM
// renderer and every component), fetched beside the first calls rather than
// before them: compiling it is most of a page's start (the web engine keeps no
// compiled code for our own scheme). Nothing is drawn before the view and the
// answers are both there, as before.
//
// The program finishes its own start only after the pet page's load, and
// answers no page call before: the pet page fetches its view once the document
// has loaded (a fetch begun before would hold the load), so the program's last
// steps and its answers run while the view compiles, not after.
import { startAppearanceSync, startLanguageSync } from "./appearance";
import { documentLoaded } from "./documentLoaded";
import { loadPlatform } from "./platform";

export type PageClass = "pet-window" | "settings-window" | "sticky-window";

/** A page's view module: draws the page's root component into the element. */
export interface PageView {
  showPage(element: HTMLElement): void;
}

export interface PageStart {
  /** Fetch the view only after the document's load (the pet page). */
  viewAfterLoad?: boolean;
}

export async function startPage(bodyClass: PageClass, view: () => Promise<PageView>, start: PageStart = {}): Promise<void> {
  document.body.classList.add(bodyClass);
  startAppearanceSync();
  const viewFetched = start.viewAfterLoad ? documentLoaded().then(view) : view();
  const [{ showPage }] = await Promise.all([viewFetched, startLanguageSync(), loadPlatform()]);
  const element = document.getElementById("root");
  if (!element) throw new Error("the page has no #root element");
  showPage(element);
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
