// The start of every page: theme first (it does not wait for the native side),
// then the language and the platform (asked side by side), and only then the
// page's root component.
import { StrictMode, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { startAppearanceSync, startLanguageSync } from "./appearance";
import { loadPlatform } from "./platform";

export type PageClass = "pet-window" | "settings-window" | "sticky-window";

export async function startPage(bodyClass: PageClass, root: () => ReactNode): Promise<void> {
  document.body.classList.add(bodyClass);
  startAppearanceSync();
  await Promise.all([startLanguageSync(), loadPlatform()]);
  const element = document.getElementById("root");
  if (!element) throw new Error("the page has no #root element");
  createRoot(element).render(<StrictMode>{root()}</StrictMode>);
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
