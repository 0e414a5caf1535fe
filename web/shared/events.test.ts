import { afterEach, describe, expect, it, vi } from "vitest";
import { listenEvent, subscribeEvent } from "./events";

afterEach(() => vi.unstubAllGlobals());

function desktopWithListen() {
  let complete: (() => void) | null = null;
  const unlisten = vi.fn(async () => undefined);
  const handlers: Array<(payload: unknown) => void> = [];
  const listen = vi.fn(
    (_name: string, handler: (payload: unknown) => void) =>
      new Promise<() => Promise<void>>((resolve) => {
        complete = () => {
          handlers.push(handler);
          resolve(unlisten);
        };
      }),
  );
  vi.stubGlobal("window", { __NILORA_BRIDGE__: { invoke: vi.fn(), listen, startDragging: vi.fn() } });
  return { listen, unlisten, handlers, complete: () => complete?.() };
}
const settle = () => new Promise((r) => setTimeout(r, 0));

describe("desktop subscriptions", () => {
  it("hands the handler the payload alone and removes through the shell", async () => {
    const shell = desktopWithListen();
    const seen: unknown[] = [];
    const pending = listenEvent("data://changed", (p) => seen.push(p));
    await settle();
    shell.complete();
    const remove = await pending;
    shell.handlers[0]("notes");
    remove();
    expect(seen).toEqual(["notes"]);
    expect(shell.unlisten).toHaveBeenCalledTimes(1);
  });

  it("removes a listener whose registration completes after its remover was called", async () => {
    const shell = desktopWithListen();
    const seen: unknown[] = [];
    const remove = subscribeEvent("pet://state", (p) => seen.push(p));
    remove();
    await settle();
    shell.complete();
    await settle();
    expect(shell.unlisten).toHaveBeenCalledTimes(1);
    shell.handlers[0]?.({ dnd: true });
    expect(seen).toEqual([]);
  });
});
