// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, render, renderHook } from "@testing-library/react";
import { useEffect } from "react";
import { DraftsProvider, useDrafts, usePageTree, type Drafts } from "./DraftsProvider";

afterEach(cleanup);

const changed = (scope: string) =>
  act(() => {
    window.dispatchEvent(new CustomEvent("data://changed", { detail: scope }));
  });

describe("drafts", () => {
  it("a delete-all empties the drafts and raises the page tree; other changes leave them", () => {
    let drafts: Drafts | null = null;
    const trees: number[] = [];
    function Page() {
      drafts = useDrafts();
      const tree = usePageTree();
      useEffect(() => {
        trees.push(tree);
      }, [tree]);
      return null;
    }
    render(
      <DraftsProvider>
        <Page />
      </DraftsProvider>,
    );
    drafts!.set("task:new", { title: "Call the bank" });
    changed("work");
    expect(drafts!.size).toBe(1);
    changed("all");
    expect(drafts!.size).toBe(0);
    expect(trees).toEqual([0, 1]);
  });

  it("asks before unloading only while a draft is kept", () => {
    let drafts: Drafts | null = null;
    function Page() {
      drafts = useDrafts();
      return null;
    }
    render(
      <DraftsProvider>
        <Page />
      </DraftsProvider>,
    );
    const unload = () => {
      const event = new Event("beforeunload", { cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(unload()).toBe(false);
    drafts!.set("note", "half a thought");
    expect(unload()).toBe(true);
    drafts!.delete("note");
    expect(unload()).toBe(false);
  });

  it("needs its provider", () => {
    expect(() => renderHook(() => useDrafts())).toThrow("Workspace drafts need their provider");
  });
});
