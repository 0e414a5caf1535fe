// What the work pages show of their commands: the notice of the last one that
// went through with its Undo, and the sentence of the last one that failed.
// A panel's state holds these three fields and its table takes these changes.
import { errorText } from "../../shared";

export type CommandLine<U> = {
  notice: string;
  /** What the notice's Undo does, if it has one. */
  undo: U | null;
  /** The sentence of the last command that failed. */
  error: string | null;
};

export function commandLineActions<S extends CommandLine<U>, U>() {
  return {
    errorCleared: (s: S): S => (s.error === null ? s : { ...s, error: null }),
    failed: (s: S, error: string): S => ({ ...s, error }),
    /** A command went through: the last notice's Undo no longer applies. */
    succeeded: (s: S): S => (s.undo === null ? s : { ...s, undo: null }),
    told: (s: S, { notice, undo = null }: { notice: string; undo?: U | null }): S => ({ ...s, notice, undo }),
    dismissed: (s: S): S => ({ ...s, notice: "", undo: null }),
  };
}

type LineDispatch = {
  (type: "errorCleared" | "succeeded"): void;
  (type: "failed", error: string): void;
};

/**
 * Runs page commands one at a time through `runBusy`; a failure shows its
 * sentence and reloads what is shown. Answers whether the command went through.
 */
export function commandRunner(
  runBusy: <T>(work: () => Promise<T>) => Promise<T | undefined>,
  dispatch: LineDispatch,
  reload: () => unknown,
) {
  return async <T,>(call: () => Promise<T>, onSuccess: (answer: T) => void): Promise<boolean> => {
    const outcome = await runBusy(async () => {
      dispatch("errorCleared");
      try {
        const answer = await call();
        dispatch("succeeded");
        onSuccess(answer);
        return true;
      } catch (failure) {
        dispatch("failed", errorText(failure));
        await reload();
        return false;
      }
    });
    return outcome === true;
  };
}
