// The parts of the drop-down list that need no DOM: type-ahead and where the
// open list goes. Kept pure so they can be checked as tables.

/** Keys typed less than this apart build one type-ahead text. */
export const TYPE_AHEAD_MS = 700;

export type TypeAhead = { text: string; at: number };

/**
 * One printable key of type-ahead. `current` is the active option while the
 * list is open, else the selected one (-1 for none). Gives the new type-ahead
 * state and the option to make active, or null when no label matches.
 */
export function typeAhead(
  labels: readonly string[],
  current: number,
  previous: TypeAhead | null,
  key: string,
  now: number,
): { state: TypeAhead; match: number | null } {
  const char = key.toLowerCase();
  const text = previous && now - previous.at < TYPE_AHEAD_MS ? previous.text + char : char;
  const state = { text, at: now };
  const n = labels.length;
  if (n === 0) return { state, match: null };
  // The same letter again cycles through the labels with that initial.
  const repeated = [...text].every((c) => c === text[0]);
  const search = repeated ? text[0] : text;
  const start = repeated ? current + 1 : Math.max(current, 0);
  for (let step = 0; step < n; step++) {
    const index = (((start + step) % n) + n) % n;
    if (labels[index].toLowerCase().startsWith(search)) return { state, match: index };
  }
  return { state, match: null };
}

/** Whether type-ahead text is still pending, so Space belongs to it. */
export function typeAheadPending(state: TypeAhead | null, now: number): boolean {
  return state !== null && state.text !== "" && now - state.at < TYPE_AHEAD_MS;
}

export const LIST_MAX_HEIGHT = 280;

export type ListPlacement = {
  left: number;
  top: number;
  width: number;
  maxHeight: number;
  above: boolean;
};

/**
 * Where the open list sits, in window coordinates, given the control's box, the
 * window's size and the list's own (unclipped) height.
 */
export function placeList(
  control: { left: number; top: number; bottom: number; width: number },
  view: { width: number; height: number },
  listHeight: number,
  withDescriptions: boolean,
): ListPlacement {
  const width = Math.min(Math.max(control.width, withDescriptions ? 288 : 176), view.width - 16);
  const left = Math.max(8, Math.min(control.left, view.width - width - 8));
  const roomBelow = view.height - control.bottom - 14;
  const roomAbove = control.top - 14;
  const natural = Math.min(listHeight, LIST_MAX_HEIGHT);
  const above = roomBelow < natural && roomAbove > roomBelow;
  const maxHeight = Math.max(0, Math.min(LIST_MAX_HEIGHT, above ? roomAbove : roomBelow));
  const shown = Math.min(natural, maxHeight);
  const top = above ? Math.max(8, control.top - 6 - shown) : control.bottom + 6;
  return { left, top, width, maxHeight, above };
}
