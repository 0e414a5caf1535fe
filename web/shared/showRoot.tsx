// Draws a page's root component: the one place a page meets React's DOM
// renderer, which only the page's view module (loaded by startPage) imports.
import { StrictMode, type ReactNode } from "react";
import { createRoot } from "react-dom/client";

export function showRoot(element: HTMLElement, root: ReactNode): void {
  createRoot(element).render(<StrictMode>{root}</StrictMode>);
}
