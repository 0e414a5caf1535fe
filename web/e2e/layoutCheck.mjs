// What the layout guard looks for on a page as it is drawn: a control or a
// text of a card that lies outside the card, a control cut off by a box that
// hides its overflow, anything wider than the window, two controls on top of
// each other, and a table heading broken over lines. Runs inside the page
// (page.evaluate), so it must not reach anything outside its own body.

/**
 * The problems on the page now, one line each; empty when the layout is clean.
 * With `upright`, anything that shows above or below the window counts too: a
 * window that does not scroll (the pet's) must hold all it shows.
 */
export function layoutProblems({ upright = false } = {}) {
  const SLACK = 1;
  const width = document.documentElement.clientWidth;
  const height = document.documentElement.clientHeight;
  const problems = [];

  const controlSelector =
    'button, input:not([type="hidden"]), select, textarea, a[href], [role="button"], [role="radio"], [role="switch"], [role="checkbox"], [role="tab"]';
  const isCard = (el) => [...el.classList].some((c) => c === "card" || c.endsWith("-card") || c.endsWith("-tile") || c === "sticky-sheet");
  const cardOf = (el) => {
    for (let at = el.parentElement; at; at = at.parentElement) if (isCard(at)) return at;
    return null;
  };
  // Hidden for the eye but kept for screen readers: clipped to nothing, or parked far off the page until focused.
  const readerOnly = (el) => {
    for (let at = el; at; at = at.parentElement) {
      const style = getComputedStyle(at);
      if (style.clip !== "auto" || style.clipPath !== "none") return true;
      const r = at.getBoundingClientRect();
      if (style.position === "absolute" && (r.right <= 0 || r.bottom <= 0)) return true;
    }
    return false;
  };
  const shown = (el) =>
    el.checkVisibility({ opacityProperty: true, visibilityProperty: true, contentVisibilityAuto: true }) &&
    !el.closest('[aria-hidden="true"], dialog:not([open]), [inert]') &&
    !readerOnly(el);
  const describe = (el) => {
    const classes = typeof el.className === "string" && el.className ? `.${el.className.trim().split(/\s+/).join(".")}` : "";
    const name = (el.getAttribute?.("aria-label") || el.textContent || el.value || "").trim().replace(/\s+/g, " ").slice(0, 40);
    return `${el.tagName.toLowerCase()}${classes}${name ? ` "${name}"` : ""}`;
  };
  const outside = (inner, outer) =>
    inner.left < outer.left - SLACK || inner.right > outer.right + SLACK || inner.top < outer.top - SLACK || inner.bottom > outer.bottom + SLACK;
  const scrolls = (style, axis) => ["auto", "scroll"].includes(axis === "x" ? style.overflowX : style.overflowY);
  const clips = (style) => style.overflowX !== "visible" || style.overflowY !== "visible";

  // Boxes that scroll hold content out of sight on purpose; only what shows of it counts. A text
  // also counts only as far as the boxes inside its card show it: they are checked themselves.
  const visiblePart = (rect, from, stop, card) => {
    let { left, right, top, bottom } = rect;
    let inCard = !!card;
    for (let at = from; at && at !== stop; at = at.parentElement) {
      if (at === card) inCard = false;
      const style = getComputedStyle(at);
      if (!clips(style)) continue;
      const box = at.getBoundingClientRect();
      const hides = (axis) => inCard && (axis === "x" ? style.overflowX : style.overflowY) !== "visible";
      if (scrolls(style, "x") || hides("x")) [left, right] = [Math.max(left, box.left), Math.min(right, box.right)];
      if (scrolls(style, "y") || hides("y")) [top, bottom] = [Math.max(top, box.top), Math.min(bottom, box.bottom)];
    }
    return right - left > SLACK && bottom - top > SLACK ? { left, right, top, bottom } : null;
  };
  // The nearest box between an element and its card that hides (not scrolls) what sticks out of it.
  const cutBy = (rect, from, stop, forText) => {
    for (let at = from; at && at !== stop; at = at.parentElement) {
      const style = getComputedStyle(at);
      if (!clips(style)) continue;
      // A line cut with an ellipsis, or a clamped paragraph, says that it goes on.
      if (forText && (style.textOverflow === "ellipsis" || style.webkitLineClamp !== "none")) continue;
      const box = at.getBoundingClientRect();
      const hideX = !scrolls(style, "x") && style.overflowX !== "visible";
      const hideY = !scrolls(style, "y") && style.overflowY !== "visible";
      if ((hideX && (rect.left < box.left - SLACK || rect.right > box.right + SLACK)) || (hideY && (rect.top < box.top - SLACK || rect.bottom > box.bottom + SLACK)))
        return at;
    }
    return null;
  };
  const widerThanWindow = (rect, el) => {
    if (rect.left >= -SLACK && rect.right <= width + SLACK) return false;
    for (let at = el.parentElement; at; at = at.parentElement) if (scrolls(getComputedStyle(at), "x")) return false;
    return true;
  };

  const check = (what, rect, el, forText) => {
    const card = cardOf(el);
    const seen = visiblePart(rect, forText ? el : el.parentElement, card ? card.parentElement : null, forText ? card : null);
    if (!seen) return;
    if (widerThanWindow(seen, el)) problems.push(`${what} reaches outside the window (${Math.round(seen.left)}..${Math.round(seen.right)} of ${width})`);
    if (upright && (seen.top < -SLACK || seen.bottom > height + SLACK))
      problems.push(`${what} reaches above or below the window (${Math.round(seen.top)}..${Math.round(seen.bottom)} of ${height})`);
    if (!card) return;
    if (outside(seen, card.getBoundingClientRect())) problems.push(`${what} lies outside its card ${describe(card).split(" ")[0]}`);
    else {
      const cutter = cutBy(rect, forText ? el : el.parentElement, card, forText);
      if (cutter) problems.push(`${what} is cut off by ${describe(cutter).split(" ")[0]}`);
    }
  };

  const controls = [...document.querySelectorAll(controlSelector)].filter((el) => {
    if (!shown(el)) return false;
    const r = el.getBoundingClientRect();
    // Controls drawn by another element (a switch's box, an invisible file input) measure a pixel or less.
    return r.width > SLACK && r.height > SLACK;
  });
  for (const el of controls) check(describe(el), el.getBoundingClientRect(), el, false);

  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (!node.textContent.trim() || !parent || !shown(parent) || parent.closest("script, style, svg, option, select, title")) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    for (const line of range.getClientRects()) {
      if (line.width <= SLACK || line.height <= SLACK) continue;
      check(`text "${node.textContent.trim().slice(0, 40)}" in ${describe(parent).split(" ")[0]}`, line, parent, true);
    }
  }

  // A table is read across: a heading or a row's name broken over lines no longer lines up with its numbers.
  for (const cell of document.querySelectorAll("th")) {
    if (!shown(cell)) continue;
    const range = document.createRange();
    range.selectNodeContents(cell);
    const lines = new Set([...range.getClientRects()].filter((r) => r.width > SLACK).map((r) => Math.round(r.bottom)));
    if (lines.size > 1) problems.push(`table heading "${cell.textContent.trim().slice(0, 40)}" breaks over ${lines.size} lines`);
  }

  // Two controls on top of each other: one hides (part of) the other from the pointer.
  const boxes = controls.map((el) => ({ el, rect: visiblePart(el.getBoundingClientRect(), el.parentElement, null, null) })).filter((b) => b.rect);
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const a = boxes[i];
      const b = boxes[j];
      if (a.el.contains(b.el) || b.el.contains(a.el)) continue;
      const across = Math.min(a.rect.right, b.rect.right) - Math.max(a.rect.left, b.rect.left);
      const down = Math.min(a.rect.bottom, b.rect.bottom) - Math.max(a.rect.top, b.rect.top);
      if (across > 2 && down > 2) problems.push(`${describe(a.el)} overlaps ${describe(b.el)}`);
    }
  }
  return [...new Set(problems)];
}
