// Tab and Shift+Tab that go round inside one box: from its last control to its
// first and back. Left to itself the browser hands the focus to the page body
// (or past a modal dialog's end to the document) for one press, where no
// control has it and a key press reaches nothing.

const candidates =
  'a[href], button:not(:disabled), input:not(:disabled):not([type="hidden"]), select:not(:disabled), textarea:not(:disabled), [contenteditable="true"], [tabindex]';

/** The controls Tab stops at inside `root`, in document order (no positive tabindex is used here). */
export function tabStops(root: ParentNode): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(candidates)].filter(
    (el) => el.tabIndex >= 0 && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden" && !el.closest("[inert]"),
  );
}

type TabKey = Pick<KeyboardEvent, "key" | "shiftKey" | "altKey" | "ctrlKey" | "metaKey" | "defaultPrevented" | "preventDefault">;

/**
 * On Tab at the last stop of `root` the focus goes to its first, on Shift+Tab at
 * the first to its last; elsewhere the browser's own order holds. Answers whether
 * it moved the focus.
 */
export function wrapTab(root: ParentNode, event: TabKey): boolean {
  if (event.key !== "Tab" || event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return false;
  const stops = tabStops(root);
  if (stops.length === 0) return false;
  const at = stops.indexOf(document.activeElement as HTMLElement);
  const atEdge = event.shiftKey ? at === 0 : at === stops.length - 1;
  if (!atEdge) return false;
  event.preventDefault();
  (event.shiftKey ? stops[stops.length - 1] : stops[0]).focus();
  return true;
}

/**
 * Makes Tab go round the whole page, from its last control to its first and
 * back. A dialog open around the focus is the round instead, as the page
 * behind a modal dialog takes no focus; one that goes round by itself marks
 * the key as handled first. With the focus on the body (nothing chosen yet)
 * the browser's own first step stands.
 */
export function tabRoundThePage(doc: Document = document): void {
  doc.addEventListener("keydown", (event) => {
    const at = doc.activeElement;
    if (!at || at === doc.body) return;
    wrapTab(at.closest("dialog[open]") ?? doc.body, event);
  });
}
