import { showRoot } from "../shared/showRoot";
import { StickyApp } from "./StickyApp";

export function showPage(element: HTMLElement, noteId: string): void {
  showRoot(element, <StickyApp noteId={noteId} />);
}
