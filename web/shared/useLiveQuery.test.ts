import { describe, expect, it } from "vitest";
import { startLiveCycle, type Listen } from "./useLiveQuery";
import { subscribeAll } from "./subscriptions";
import type { Handler } from "./events";

type Deferred<T> = { promise: Promise<T>; resolve(v: T): void; reject(e: unknown): void };
function deferred<T>(): Deferred<T> {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
const settle = () => new Promise((r) => setTimeout(r, 0));

/** A change-event channel whose registrations complete when the test says so. */
function fakeChannel() {
  const handlers = new Set<Handler>();
  const pending: Array<() => void> = [];
  let removed = 0;
  const listen: Listen = (_name, handler) =>
    new Promise((resolve) => {
      pending.push(() => {
        handlers.add(handler);
        resolve(() => {
          removed += 1;
          handlers.delete(handler);
        });
      });
    });
  return {
    listen,
    completeRegistrations: () => pending.splice(0).forEach((f) => f()),
    emit: (scope: string) => [...handlers].forEach((h) => h(scope)),
    get listeners() {
      return handlers.size;
    },
    get removed() {
      return removed;
    },
  };
}

function harness(scopes: string[]) {
  const channel = fakeChannel();
  const answers: Array<Deferred<string>> = [];
  const query = () => {
    const d = deferred<string>();
    answers.push(d);
    return d.promise;
  };
  const seen = { data: [] as string[], errors: [] as string[] };
  const runs = { current: 0 };
  const end = startLiveCycle(query, scopes, runs, { data: (v) => seen.data.push(v), error: (e) => seen.errors.push(e) }, channel.listen);
  return { channel, answers, seen, end, runs };
}

describe("live query cycle", () => {
  it("runs first only after the listener is registered", async () => {
    const h = harness(["prefs"]);
    await settle();
    expect(h.answers).toHaveLength(0);
    h.channel.completeRegistrations();
    await settle();
    expect(h.answers).toHaveLength(1);
  });

  it.each([
    ["prefs", 2],
    ["all", 2],
    ["reminders", 1],
  ])("with scope prefs, the change %s gives %i runs", async (scope, runs) => {
    const h = harness(["prefs"]);
    h.channel.completeRegistrations();
    await settle();
    h.channel.emit(scope);
    expect(h.answers).toHaveLength(runs);
  });

  it("applies only the answer of the run started last", async () => {
    const h = harness(["notes"]);
    h.channel.completeRegistrations();
    await settle();
    h.answers[0].resolve("first");
    await settle();
    h.channel.emit("notes");
    h.channel.emit("notes");
    h.answers[2].resolve("third");
    await settle();
    h.answers[1].resolve("second, late");
    await settle();
    expect(h.seen.data).toEqual(["first", "third"]);
  });

  it("keeps the data and reports the error text of a failed run", async () => {
    const h = harness(["work"]);
    h.channel.completeRegistrations();
    await settle();
    h.answers[0].resolve("rows");
    await settle();
    h.channel.emit("work");
    h.answers[1].reject("not found");
    await settle();
    expect(h.seen).toEqual({ data: ["rows"], errors: ["not found"] });
  });

  it("drops answers after the cycle ends and removes a listener registered late", async () => {
    const h = harness(["notes"]);
    h.channel.completeRegistrations();
    await settle();
    h.end();
    h.answers[0].resolve("too late");
    await settle();
    expect(h.seen.data).toEqual([]);
    expect(h.channel.listeners).toBe(0);

    const late = harness(["notes"]);
    late.end();
    late.channel.completeRegistrations();
    await settle();
    expect(late.channel.listeners).toBe(0);
    expect(late.answers).toHaveLength(0);
  });

  it("shares the run counter between cycles, so an older cycle's answer never lands", async () => {
    const h = harness(["notes"]);
    h.channel.completeRegistrations();
    await settle();
    h.end();
    // a new cycle of the same instance, as a refresh starts
    const answers: string[] = [];
    const channel = fakeChannel();
    startLiveCycle(async () => "new", ["notes"], h.runs, { data: (v) => answers.push(v), error: () => undefined }, channel.listen);
    channel.completeRegistrations();
    await settle();
    h.answers[0].resolve("old");
    await settle();
    expect(answers).toEqual(["new"]);
    expect(h.seen.data).toEqual([]);
  });

  it("reports a failed registration and runs nothing", async () => {
    const seen: string[] = [];
    let queried = 0;
    startLiveCycle(
      async () => queried++,
      ["prefs"],
      { current: 0 },
      { data: () => undefined, error: (e) => seen.push(e) },
      () => Promise.reject(new Error("listen refused")),
    );
    await settle();
    expect(seen).toEqual(["listen refused"]);
    expect(queried).toBe(0);
  });
});

describe("subscribeAll", () => {
  it("fails when one registration fails and removes the others, also those completing later", async () => {
    const removed: string[] = [];
    const third = deferred<() => void>();
    const bundle = subscribeAll([
      async () => () => removed.push("first"),
      async () => {
        throw new Error("second failed");
      },
      () => third.promise,
    ]);
    await expect(bundle.ready).rejects.toThrow("second failed");
    expect(removed).toEqual(["first"]);
    third.resolve(() => removed.push("third"));
    await settle();
    expect(removed).toEqual(["first", "third"]);
  });

  it("disposes once, ignoring a failing remover", async () => {
    let calls = 0;
    const bundle = subscribeAll([
      async () => () => {
        calls++;
        throw new Error("boom");
      },
      async () => () => calls++,
    ]);
    await bundle.ready;
    bundle.dispose();
    bundle.dispose();
    expect(calls).toBe(2);
  });
});
