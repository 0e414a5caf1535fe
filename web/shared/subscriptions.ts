// Several subscriptions registered and removed as one.
import type { Remover } from "./events";

export type SubscriptionBundle = { ready: Promise<void>; dispose: () => void };

export function subscribeAll(factories: ReadonlyArray<() => Promise<Remover>>): SubscriptionBundle {
  let disposed = false;
  const removers = new Set<Remover>();
  const callQuietly = (remover: Remover) => {
    try {
      remover();
    } catch {
      // one failing remover must not keep the others registered
    }
  };
  const dispose = () => {
    if (disposed) return;
    disposed = true;
    for (const remover of removers) callQuietly(remover);
    removers.clear();
  };
  const start = (factory: () => Promise<Remover>): Promise<Remover> => {
    try {
      return Promise.resolve(factory());
    } catch (failure) {
      return Promise.reject(failure);
    }
  };
  const registrations = factories.map((factory) =>
    start(factory).then((remover) => {
      if (disposed) callQuietly(remover);
      else removers.add(remover);
    }),
  );
  const ready = Promise.all(registrations).then(
    () => undefined,
    (failure: unknown) => {
      dispose();
      throw failure;
    },
  );
  return { ready, dispose };
}
