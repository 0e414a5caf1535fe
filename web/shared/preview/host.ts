// Where the browser preview keeps its backend and sends its events. Windows that a
// preview window opens (sticky notes, the workspace) use their opener's backend, so
// every window of one preview shares one set of data and hears the same events.

export type PreviewWindow = EventTarget & {
  __quillmateMock?: (command: string, args: Record<string, unknown>) => Promise<unknown>;
  quillmate?: unknown;
};

// Outside a browser (the unit tests) there is no window; one stand-in serves.
const standIn: PreviewWindow = new EventTarget();

/** This page's own window, or the stand-in where there is none. */
export function ownWindow(): PreviewWindow {
  return typeof window !== "undefined" ? (window as unknown as PreviewWindow) : standIn;
}

/** The opener, when it holds a preview backend this page may use. */
export function openerBackendWindow(): PreviewWindow | null {
  if (typeof window === "undefined") return null;
  try {
    const opener = window.opener as PreviewWindow | null;
    if (opener && opener !== (window as unknown) && typeof opener.__quillmateMock === "function") return opener;
  } catch {
    // A cross-origin opener cannot be read: this page keeps its own backend.
  }
  return null;
}

/** The window on which the preview's events are dispatched and heard. */
export function previewEventTarget(): PreviewWindow {
  return openerBackendWindow() ?? ownWindow();
}
