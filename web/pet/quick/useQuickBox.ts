// The quick input's own state in the pet page: the text, its debounced copy,
// the focus and typing flags and the short "Done" toast; and the preview line.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { translate } from "../../shared";
import type { QuickPreview } from "./QuickInput";
import { typedPreview } from "./typed";

export const DEBOUNCE_MS = 140;
export const TOAST_MS = 1100;

export type Toast = { text: string; when: string | null };

/** What the preview line shows: the toast, "Reading…" while the copy lags, else the typed preview. */
export function quickPreview(
  state: { open: boolean; text: string; debounced: string; toast: Toast | null },
  now: Date,
  defaultTime?: string,
): QuickPreview | null {
  if (state.toast) {
    return { text: state.toast.when ? translate("Done · {0}", [state.toast.when]) : translate("Done"), sure: true, phase: "done" };
  }
  if (!state.open) return null;
  if (state.text.trim() !== "" && state.debounced !== state.text) return { text: translate("Reading…"), sure: false, phase: "reading" };
  const p = typedPreview(state.debounced, now, defaultTime);
  return p ? { ...p, phase: "ready" } : null;
}

export function useQuickBox(open: boolean, defaultTime: string | undefined) {
  const [text, setTextState] = useState("");
  const [debounced, setDebounced] = useState("");
  const [toast, setToastState] = useState<Toast | null>(null);
  const [focused, setFocused] = useState(false);
  const textRef = useRef("");

  const setText = useCallback((next: string) => {
    textRef.current = next;
    setTextState(next);
    if (next.trim() === "") setDebounced("");
  }, []);

  useEffect(() => {
    if (text.trim() === "") return;
    const timer = setTimeout(() => setDebounced(text), DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [text]);

  const toastTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const showToast = useCallback((next: Toast) => {
    clearTimeout(toastTimer.current);
    setToastState(next);
    toastTimer.current = setTimeout(() => setToastState(null), TOAST_MS);
  }, []);
  const clearToast = useCallback(() => {
    clearTimeout(toastTimer.current);
    setToastState(null);
  }, []);
  useEffect(() => () => clearTimeout(toastTimer.current), []);

  /** The text as it is now, for callbacks made once. */
  const readText = useCallback(() => textRef.current, []);
  const onFocusChange = useCallback((on: boolean) => setFocused(on), []);
  const resetFlags = useCallback(() => setFocused(false), []);

  const preview = useMemo(
    () => quickPreview({ open, text, debounced, toast }, new Date(), defaultTime),
    [open, text, debounced, toast, defaultTime],
  );

  return {
    text,
    readText,
    setText,
    toast,
    showToast,
    clearToast,
    focused: open && focused,
    // Typing: the field has the focus and holds words.
    typing: open && focused && text.trim() !== "",
    onFocusChange,
    resetFlags,
    preview,
  };
}
