// The words of one open note and their autosave. One `note_save` at a time; a
// version conflict is retried once with the stored version, the words on this
// page winning (the merged flag tells the user). A newer record from elsewhere
// replaces the words only while there is nothing unsaved.
//
// Every change is also handed to the native side at once (../drafts.ts), which
// stores it should the program end before the autosave.
import { useEffect, useState, useSyncExternalStore } from "react";
import { api, errorText } from "../api";
import { draftSender } from "../drafts";
import type { NoteRecord } from "../records";
import { changeSignal } from "../changeSignal";
import { useLatest } from "../useLatest";

export type DraftWords = { title: string; text: string; projectId: string | null };
export type SaveState = "saved" | "saving" | "failed";

export const AUTOSAVE_DELAY_MS = 700;

export function normalizeWords(words: DraftWords): DraftWords {
  return {
    title: words.title.replace(/\s+/g, " ").trim(),
    text: words.text.replace(/^[\r\n]+/, "").replace(/\s+$/, ""),
    projectId: words.projectId ?? null,
  };
}

export function sameWords(a: DraftWords, b: DraftWords): boolean {
  const x = normalizeWords(a);
  const y = normalizeWords(b);
  return x.title === y.title && x.text === y.text && x.projectId === y.projectId;
}

const wordsOf = (note: NoteRecord): DraftWords => ({ title: note.title, text: note.text, projectId: note.projectId });

export type NoteDraft = {
  draft: DraftWords;
  status: SaveState;
  error: string | null;
  merged: boolean;
  dirty: boolean;
  change: (patch: Partial<DraftWords>, immediately?: boolean) => void;
  save: () => Promise<boolean>;
  dismissMerged: () => void;
};

type DraftState = {
  id: string;
  words: DraftWords;
  confirmed: DraftWords;
  version: number;
  // The number the native side knows the current words by (../drafts.ts).
  seq: number;
  status: SaveState;
  error: string | null;
  merged: boolean;
  running: boolean;
  waiters: Array<(ok: boolean) => void> | null;
  timer: ReturnType<typeof setTimeout> | null;
};

// The autosave of one note: its state and the calls that change it, made once
// per open note. The editor subscribes to its changes; `saved` is told of each
// stored record.
function makeAutosave(note: NoteRecord, saved: (record: NoteRecord) => void) {
  let changes = 0;
  const changed = changeSignal();
  const refresh = () => {
    changes++;
    changed.notify();
  };
  const s: DraftState = {
    id: note.id,
    words: wordsOf(note),
    confirmed: wordsOf(note),
    version: note.version,
    seq: 0,
    status: "saved",
    error: null,
    merged: false,
    running: false,
    waiters: null,
    timer: null,
  };

  const clearTimer = () => {
    if (s.timer !== null) clearTimeout(s.timer);
    s.timer = null;
  };

  const sendDraft = draftSender((seq) => api.noteDraft(s.id, seq, { ...s.words }));

  const run = async (): Promise<boolean> => {
    s.running = true;
    s.status = "saving";
    s.error = null;
    refresh();
    const sent = { ...s.words };
    const seq = s.seq;
    let ok = false;
    try {
      let record: NoteRecord;
      try {
        record = await api.noteSave(s.id, s.version, sent, seq);
      } catch (failure) {
        if (!(typeof failure === "string" && failure.startsWith("This note changed"))) throw failure;
        const stored = await api.noteGet(s.id);
        record = await api.noteSave(s.id, stored.version, sent, seq);
        s.merged = true;
      }
      s.version = record.version;
      s.confirmed = wordsOf(record);
      s.status = sameWords(s.words, s.confirmed) ? "saved" : "saving";
      ok = true;
      saved(record);
    } catch (failure) {
      s.status = "failed";
      s.error = errorText(failure);
    }
    s.running = false;
    refresh();
    const waiters = s.waiters;
    s.waiters = null;
    if (waiters) {
      // Words typed while the save ran go out now; whoever asked waits for them.
      const again = save();
      void again.then((result) => waiters.forEach((w) => w(result)));
    }
    return ok;
  };

  const save = (): Promise<boolean> => {
    clearTimer();
    if (sameWords(s.words, s.confirmed) && !s.running) {
      if (s.status !== "saved") {
        s.status = "saved";
        s.error = null;
        refresh();
      }
      return Promise.resolve(true);
    }
    if (s.running) return new Promise((resolve) => (s.waiters ??= []).push(resolve));
    return run();
  };

  const change = (patch: Partial<DraftWords>, immediately = false) => {
    s.words = { ...s.words, ...patch };
    s.status = "saving";
    clearTimer();
    refresh();
    s.seq = sendDraft();
    if (immediately) void save();
    else s.timer = setTimeout(() => void save(), AUTOSAVE_DELAY_MS);
  };

  /** A newer record of this note from elsewhere replaces words that are all saved. */
  const adopt = (newer: NoteRecord) => {
    if (newer.id !== s.id || newer.version <= s.version || s.running) return;
    if (!sameWords(s.words, s.confirmed)) return;
    s.words = wordsOf(newer);
    s.confirmed = wordsOf(newer);
    s.version = newer.version;
    refresh();
  };

  const dismissMerged = () => {
    s.merged = false;
    refresh();
  };

  return { s, save, change, adopt, dismissMerged, subscribe: changed.subscribe, changes: () => changes };
}

export function useNoteDraft(note: NoteRecord, onSaved?: (record: NoteRecord) => void): NoteDraft {
  const savedCallback = useLatest(onSaved);
  const [{ s, save, change, adopt, dismissMerged, subscribe, changes }] = useState(() =>
    makeAutosave(note, (record) => savedCallback.current?.(record)),
  );
  useSyncExternalStore(subscribe, changes);

  // A newer record of this note from elsewhere.
  useEffect(() => adopt(note), [note, adopt]);

  // A closing window does not wait for the timer: what is pending goes out now.
  useEffect(() => {
    const flush = () => {
      if (s.timer !== null) void save();
    };
    const onVisibility = () => {
      if (document.visibilityState === "hidden") flush();
    };
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("pagehide", flush);
    window.addEventListener("beforeunload", flush);
    return () => {
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("pagehide", flush);
      window.removeEventListener("beforeunload", flush);
      void save();
    };
  }, [s, save]);

  return {
    draft: s.words,
    status: s.status,
    error: s.error,
    merged: s.merged,
    dirty: s.status !== "saved",
    change,
    save,
    dismissMerged,
  };
}
