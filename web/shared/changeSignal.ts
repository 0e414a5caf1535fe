// What a small store tells the components that read it through
// useSyncExternalStore: that it changed.
export type ChangeSignal = {
  /** Adds a listener; answers its remover. */
  subscribe: (listener: () => void) => () => void;
  /** Tells every listener; one that unsubscribes meanwhile does not cut the round short. */
  notify: () => void;
};

export function changeSignal(): ChangeSignal {
  const listeners = new Set<() => void>();
  return {
    subscribe: (listener) => {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    notify: () => {
      for (const listener of [...listeners]) listener();
    },
  };
}
