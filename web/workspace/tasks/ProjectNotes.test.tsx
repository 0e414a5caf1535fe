// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useEffect } from "react";
import type { WorkProject } from "../../shared";

type Call = { id: string; version: number; input: { name: string; checkpoint: string; nextStep: string } };
const fake = vi.hoisted(() => ({
  calls: [] as Call[],
  // Each call waits here until the test settles it.
  pending: [] as { resolve: (p: unknown) => void; reject: (e: unknown) => void }[],
  // What was handed to the native side at once: [id, note].
  drafts: [] as [string, string][],
  // The numbers the drafts and the saves carried.
  draftSeqs: [] as number[],
  saveSeqs: [] as Array<number | undefined>,
}));

vi.mock("../../shared", async (original) => ({
  ...(await original<typeof import("../../shared")>()),
  api: {
    workProjectDraft: (id: string, seq: number, note: string) => {
      fake.drafts.push([id, note]);
      fake.draftSeqs.push(seq);
      return Promise.resolve(null);
    },
    workProjectUpdate: (id: string, version: number, input: Call["input"], seq?: number) => {
      fake.calls.push({ id, version, input });
      fake.saveSeqs.push(seq);
      return new Promise((resolve, reject) => fake.pending.push({ resolve, reject }));
    },
  },
}));

import { DraftsProvider, useDrafts, type Drafts } from "../frame/DraftsProvider";
import { ProjectNotes } from "./ProjectNotes";

const project = (over: Partial<WorkProject> = {}): WorkProject => ({
  id: "p1",
  name: "Website",
  checkpoint: "Stopped at pricing",
  nextStep: "",
  version: 3,
  updatedAt: "2024-03-06T10:00:00Z",
  openTasks: 0,
  doneTasks: 0,
  ...over,
});

let drafts: Drafts;
function Grab() {
  const mine = useDrafts();
  useEffect(() => {
    drafts = mine;
  }, [mine]);
  return null;
}
function show(p: WorkProject) {
  return (
    <DraftsProvider>
      <Grab />
      <ProjectNotes project={p} />
    </DraftsProvider>
  );
}
const field = () => screen.getByRole("textbox") as HTMLTextAreaElement;
const status = () => document.querySelector(".note-status")?.textContent ?? "";
const type = (text: string) => fireEvent.change(field(), { target: { value: text } });
async function settle(answer: unknown, ok = true) {
  const next = fake.pending.shift()!;
  await act(async () => (ok ? next.resolve(answer) : next.reject(answer)));
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  fake.calls = [];
  fake.pending = [];
  fake.drafts = [];
  fake.draftSeqs = [];
  fake.saveSeqs = [];
});

describe("project notes card", () => {
  it("saves 800 ms after the last key, the whole note as the checkpoint", async () => {
    render(show(project({ checkpoint: "Old", nextStep: "Step" })));
    expect(field().value).toBe("Old\n\nNext: Step");
    type("Old\n\nNext: Step two ");
    expect(drafts.get("project-note-p1")).toBe("Old\n\nNext: Step two ");
    act(() => vi.advanceTimersByTime(799));
    expect(fake.calls).toHaveLength(0);
    act(() => vi.advanceTimersByTime(1));
    expect(fake.calls).toEqual([{ id: "p1", version: 3, input: { name: "Website", checkpoint: "Old\n\nNext: Step two", nextStep: "" } }]);
    expect(status()).toBe("Saving…");
    await settle(project({ checkpoint: "Old\n\nNext: Step two", version: 4 }));
    expect(status()).toContain("Saved on this laptop");
    expect(drafts.has("project-note-p1")).toBe(false);
  });

  it("hands every change to the native side at once, and saves at once when its window is hidden", async () => {
    render(show(project()));
    type("Stopped at pricing, then ");
    await act(async () => undefined);
    expect(fake.drafts).toEqual([["p1", "Stopped at pricing, then"]]);
    expect(fake.calls).toHaveLength(0);
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
    expect(fake.calls.map((c) => c.input.checkpoint)).toEqual(["Stopped at pricing, then"]);
    // The save names the draft of its note, so the native side lets go of the older ones.
    expect(fake.saveSeqs).toEqual([fake.draftSeqs[0]]);
  });

  it("sends nothing for a letter typed and taken back", () => {
    render(show(project()));
    type("Stopped at pricingx");
    act(() => vi.advanceTimersByTime(300));
    type("Stopped at pricing");
    act(() => vi.advanceTimersByTime(800));
    expect(fake.calls).toHaveLength(0);
    expect(drafts.has("project-note-p1")).toBe(false);
  });

  it("keeps one save in flight and saves the newer text once after it, with the answered version", async () => {
    render(show(project()));
    type("A");
    act(() => vi.advanceTimersByTime(800));
    type("AB");
    act(() => vi.advanceTimersByTime(800));
    type("ABC");
    act(() => vi.advanceTimersByTime(800));
    expect(fake.calls).toHaveLength(1);
    await settle(project({ checkpoint: "A", version: 4 }));
    expect(fake.calls.map((c) => [c.version, c.input.checkpoint])).toEqual([
      [3, "A"],
      [4, "ABC"],
    ]);
    await settle(project({ checkpoint: "ABC", version: 5 }));
    expect(status()).toContain("Saved on this laptop");
  });

  it("builds on a rename from a reload: the next save carries the new name and version", async () => {
    const { rerender } = render(show(project()));
    type("Stopped at pricing, then FAQ");
    rerender(show(project({ name: "Website 2", version: 4 })));
    act(() => vi.advanceTimersByTime(800));
    expect(fake.calls[0]).toMatchObject({ version: 4, input: { name: "Website 2" } });
  });

  it("does not write over a note changed elsewhere while text here is unsaved", async () => {
    const { rerender } = render(show(project()));
    type("My own words");
    // Another window saved a different note meanwhile.
    rerender(show(project({ checkpoint: "Their words", version: 4 })));
    expect(field().value).toBe("My own words");
    act(() => vi.advanceTimersByTime(800));
    expect(fake.calls[0].version).toBe(3);
    await settle("This item changed. Refresh and try again", false);
    expect(status()).toContain("Not saved: This item changed. Refresh and try again");
    expect(field().value).toBe("My own words");
    expect(drafts.get("project-note-p1")).toBe("My own words");
  });

  it("takes a note changed elsewhere when nothing here is unsaved", () => {
    const { rerender } = render(show(project()));
    rerender(show(project({ checkpoint: "Their words", version: 4 })));
    expect(field().value).toBe("Their words");
    type("Their words!");
    act(() => vi.advanceTimersByTime(800));
    expect(fake.calls[0].version).toBe(4);
  });

  it("starts from a kept draft and saves it; Try again repeats a failed save", async () => {
    const card = (on: boolean) => (
      <DraftsProvider>
        <Grab />
        {on ? <ProjectNotes project={project()} /> : null}
      </DraftsProvider>
    );
    const { rerender } = render(card(true));
    type("Draft text");
    // Leaving runs the save once more; it fails, so the draft stays.
    rerender(card(false));
    expect(fake.calls).toHaveLength(1);
    await settle("database is busy", false);
    expect(drafts.get("project-note-p1")).toBe("Draft text");

    rerender(card(true));
    expect(field().value).toBe("Draft text");
    expect(status()).toBe("Saving…");
    act(() => vi.advanceTimersByTime(800));
    expect(fake.calls).toHaveLength(2);
    await settle("database is busy", false);
    expect(status()).toContain("Not saved:");
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(fake.calls).toHaveLength(3);
    await settle(project({ checkpoint: "Draft text", version: 4 }));
    expect(drafts.has("project-note-p1")).toBe(false);
  });
});
