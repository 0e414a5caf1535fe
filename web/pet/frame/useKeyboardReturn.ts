// The pet window holds the keyboard only while the user works in it: its
// menu, the quick input and its "Done" line, a panel. When the last of those
// closes, or the user answered a bubble with nothing opened by the answer,
// the keys typed next belong to the window the user came from; the shell
// hands the keyboard back there when the pet has it.
import { useCallback, useEffect, useRef, useState } from "react";
import { giveFocusBack } from "../../shared";

/** What the hook decides at each change: whether the keyboard goes back now. */
export function handsBack(before: { holding: boolean; answers: number }, now: { holding: boolean; answers: number }): boolean {
  return !now.holding && (before.holding || before.answers !== now.answers);
}

/** Gives the keyboard back as described above; the answer is called after a bubble's button or close. */
export function useKeyboardReturn(holding: boolean, give: () => void = giveFocusBack): () => void {
  const [answers, setAnswers] = useState(0);
  const last = useRef({ holding, answers });
  useEffect(() => {
    const now = { holding, answers };
    if (handsBack(last.current, now)) give();
    last.current = now;
  }, [holding, answers, give]);
  return useCallback(() => setAnswers((n) => n + 1), []);
}
