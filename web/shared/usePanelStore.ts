// A panel's state in one place: a table of named changes, each a pure function
// of the state and at most one payload, applied by React's reducer. A change
// made from a callback that finishes later applies to the state as it is then,
// not as that callback's render saw it.
import { useCallback, useReducer } from "react";

/** Every change of a panel's state, by name. */
export type PanelActions<S> = Record<string, (s: S, payload: never) => S>;

type Payload<S, F> = F extends (s: S) => S ? [] : F extends (s: S, payload: infer P) => S ? [P] : never;

export type PanelDispatch<S, A extends PanelActions<S>> = <K extends keyof A>(type: K, ...payload: Payload<S, A[K]>) => void;

const applyChange = <S>(state: S, change: (s: S) => S): S => change(state);

/** Changes that set one field of `S`; the same value leaves the state as it is, so nothing draws again for it. */
export const fieldSetter =
  <S>() =>
  <K extends keyof S>(key: K) =>
  (s: S, value: S[K]): S =>
    Object.is(s[key], value) ? s : { ...s, [key]: value };

/** The panel's state and the one way to change it; `init` runs once, on the first render. */
export function usePanelStore<S, A extends PanelActions<S>>(actions: A, init: () => S): [S, PanelDispatch<S, A>] {
  const [state, send] = useReducer(applyChange<S>, undefined, init);
  const dispatch = useCallback<PanelDispatch<S, A>>((type, ...payload) => send((s) => applyAction(actions, s, type, ...payload)), [actions]);
  return [state, dispatch];
}

/** Applies one change; the tests of a panel's table call it without React. */
export function applyAction<S, A extends PanelActions<S>, K extends keyof A>(actions: A, state: S, type: K, ...payload: Payload<S, A[K]>): S {
  return actions[type](state, payload[0] as never);
}
