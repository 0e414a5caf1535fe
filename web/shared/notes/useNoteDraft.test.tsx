// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NoteRecord } from "../records";

const calls = vi.hoisted(() => ({
  save: [] as Array<{ id: string; version: number; input: unknown }>,
  saveSeqs: [] as Array<number | undefined>,
  get: 0,
  // Every call in the order the page sent it: ["draft", text] or ["save", text].
  sent: [] as Array<[string, string]>,
  seqs: [] as number[],
}));
const backend = vi.hoisted(() => ({
  save: null as null | ((id: string, version: number, input: { title: string; text: string }) => Promise<unknown>),
  get: null as null | (() => Promise<unknown>),
}));
vi.mock("../api", () => ({
  api: {
    noteDraft: (_id: string, seq: number, input: { text: string }) => {
      calls.seqs.push(seq);
      calls.sent.push(["draft", input.text]);
      return Promise.resolve(null);
    },
    noteSave: (id: string, version: number, input: { title: string; text: string }, seq?: number) => {
      calls.save.push({ id, version, input: { ...input } });
      calls.saveSeqs.push(seq);
      calls.sent.push(["save", input.text]);
      return backend.save!(id, version, input);
    },
    noteGet: () => {
      calls.get += 1;
      return backend.get!();
    },
  },
  errorText: (failure: unknown) => String(failure),
}));

import { useNoteDraft } from "./useNoteDraft";

const record = (over: Partial<NoteRecord> = {}): NoteRecord => ({
  id: "n1",
  title: "Plan",
  text: "one",
  color: "plain",
  pinned: false,
  projectId: null,
  reminderId: null,
  reminderDue: null,
  sticky: false,
  stickyOnTop: true,
  stickyCollapsed: false,
  version: 1,
  createdAt: "2026-01-01T00:00:00Z",
  editedAt: "2026-01-01T00:00:00Z",
  deletedAt: null,
  ...over,
});

// A stored copy that answers saves like the native side: version check, clean-up, version + 1.
function store(start = record()) {
  const stored = { ...start };
  const pending: Array<() => void> = [];
  let hold = false;
  backend.save = (_id, version, input) =>
    new Promise((resolve, reject) => {
      const answer = () => {
        if (version !== stored.version) return reject("This note changed. Refresh and try again");
        Object.assign(stored, { title: input.title.trim(), text: input.text.replace(/\s+$/, ""), version: stored.version + 1 });
        resolve({ ...stored });
      };
      if (hold) pending.push(answer);
      else answer();
    });
  backend.get = () => Promise.resolve({ ...stored });
  return {
    stored,
    hold: (on: boolean) => (hold = on),
    release: () => pending.splice(0).forEach((go) => go()),
  };
}

const flush = () => act(async () => {
  await Promise.resolve();
  await Promise.resolve();
  await Promise.resolve();
});

beforeEach(() => {
  vi.useFakeTimers();
  calls.save.length = 0;
  calls.get = 0;
  calls.sent.length = 0;
  calls.seqs.length = 0;
  calls.saveSeqs.length = 0;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("useNoteDraft", () => {
  it("saves 700 ms after the last change, once, and not at all for trailing spaces", async () => {
    const db = store();
    const saved = vi.fn();
    const { result } = renderHook(() => useNoteDraft(record(), saved));
    act(() => result.current.change({ text: "one   " }));
    await act(async () => vi.advanceTimersByTime(800));
    expect(calls.save).toHaveLength(0);
    expect(result.current.status).toBe("saved");

    act(() => result.current.change({ text: "one t" }));
    await act(async () => vi.advanceTimersByTime(500));
    act(() => result.current.change({ text: "one two" }));
    expect(result.current.status).toBe("saving");
    await act(async () => vi.advanceTimersByTime(699));
    expect(calls.save).toHaveLength(0);
    await act(async () => vi.advanceTimersByTime(1));
    await flush();
    expect(calls.save).toEqual([{ id: "n1", version: 1, input: { title: "Plan", text: "one two", projectId: null } }]);
    expect(result.current.status).toBe("saved");
    expect(saved).toHaveBeenCalledWith(expect.objectContaining({ version: 2 }));
    expect(db.stored.text).toBe("one two");
  });

  it("retries a version conflict once with the stored version; this page's words win", async () => {
    const db = store(record({ version: 5, text: "from the other window" }));
    const { result } = renderHook(() => useNoteDraft(record({ version: 4 })));
    act(() => result.current.change({ text: "mine" }, true));
    await flush();
    await flush();
    expect(calls.save.map((c) => c.version)).toEqual([4, 5]);
    expect(calls.get).toBe(1);
    expect(result.current.status).toBe("saved");
    expect(result.current.merged).toBe(true);
    expect(db.stored.text).toBe("mine");
    act(() => result.current.dismissMerged());
    expect(result.current.merged).toBe(false);
  });

  it("keeps one save in flight; words typed meanwhile go out after it, with the new version", async () => {
    const db = store();
    db.hold(true);
    const { result } = renderHook(() => useNoteDraft(record()));
    act(() => result.current.change({ text: "a" }, true));
    act(() => result.current.change({ text: "ab" }, true));
    let waited: boolean | undefined;
    act(() => void result.current.save().then((ok) => (waited = ok)));
    expect(calls.save).toHaveLength(1);
    db.hold(false);
    db.release();
    await flush();
    await flush();
    expect(calls.save.map((c) => [c.version, (c.input as { text: string }).text])).toEqual([
      [1, "a"],
      [2, "ab"],
    ]);
    expect(waited).toBe(true);
    expect(result.current.status).toBe("saved");
  });

  it("a failure keeps the words and the error; the next save sends them", async () => {
    store();
    backend.save = () => Promise.reject("disk I/O error");
    const { result } = renderHook(() => useNoteDraft(record()));
    act(() => result.current.change({ title: "Plan B" }, true));
    await flush();
    expect(result.current.status).toBe("failed");
    expect(result.current.error).toBe("disk I/O error");
    expect(result.current.draft.title).toBe("Plan B");
    store();
    await act(async () => void (await result.current.save()));
    expect(result.current.status).toBe("saved");
    expect(calls.save.at(-1)?.input).toMatchObject({ title: "Plan B" });
  });

  it("adopts a newer record only while nothing is unsaved", async () => {
    store();
    const { result, rerender } = renderHook(({ note }) => useNoteDraft(note), { initialProps: { note: record() } });
    rerender({ note: record({ version: 2, text: "changed elsewhere" }) });
    expect(result.current.draft.text).toBe("changed elsewhere");
    act(() => result.current.change({ text: "typing" }));
    rerender({ note: record({ version: 3, text: "again elsewhere" }) });
    expect(result.current.draft.text).toBe("typing");
  });

  it("hands every change to the native side at once, one call per task, numbered upwards", async () => {
    store();
    const { result } = renderHook(() => useNoteDraft(record()));
    act(() => {
      result.current.change({ text: "o" });
      result.current.change({ text: "on" });
    });
    await flush();
    expect(calls.sent).toEqual([["draft", "on"]]);
    act(() => result.current.change({ text: "one two" }, true));
    await flush();
    // The immediate save goes out in the same task; the draft right after it.
    expect(calls.sent).toEqual([
      ["draft", "on"],
      ["save", "one two"],
      ["draft", "one two"],
    ]);
    expect(calls.seqs[1]).toBeGreaterThan(calls.seqs[0]);
    // The save names the draft of its words, so the native side lets go of the older ones.
    expect(calls.saveSeqs).toEqual([calls.seqs[1]]);
    await act(async () => vi.advanceTimersByTime(800));
    expect(calls.save).toHaveLength(1);
  });

  it("sends pending words at once when the page is hidden, and on the way out", async () => {
    store();
    const { result, unmount } = renderHook(() => useNoteDraft(record()));
    act(() => result.current.change({ text: "quick" }));
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
    expect(calls.save).toHaveLength(1);
    await flush();
    act(() => result.current.change({ text: "quick brown" }));
    unmount();
    expect(calls.save.map((c) => (c.input as { text: string }).text)).toEqual(["quick", "quick brown"]);
  });
});
