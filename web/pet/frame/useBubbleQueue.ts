// The queue of speech bubbles. Each bubble gets a key of its own when
// queued, so the code that queued it can drop or replace it later.
import { useCallback, useMemo, useRef, useState } from "react";
import { dropBubble, queueBubble, queuePreview, queueUnasked, replaceBubble, showNow, type Bubble, type BubbleInput } from "../bubbles/queue";

/** The bubbles waiting, and the operations that change them; all of them keep their identity across renders. */
export function useBubbleQueue() {
  const [bubbles, setBubbles] = useState<Bubble[]>([]);
  const nextKey = useRef(1);
  const ops = useMemo(() => {
    const put = (op: (q: readonly Bubble[], b: Bubble) => Bubble[]) => (input: BubbleInput) => {
      const key = nextKey.current++;
      setBubbles((q) => op(q, { ...input, key }));
      return key;
    };
    return { queueBubble: put(queueBubble), queueUnasked: put(queueUnasked), queuePreview: put(queuePreview), showNow: put(showNow) };
  }, []);
  const drop = useCallback((key: number) => setBubbles((q) => dropBubble(q, key)), []);
  const dropQuestions = useCallback(() => setBubbles((q) => q.filter((b) => b.question === undefined)), []);
  // Callbacks made once (the messages' follow-ups) read the queue as it is
  // now, not as it was when they were made.
  const queueNow = useRef(bubbles);
  queueNow.current = bubbles;
  const waiting = useCallback(() => queueNow.current, []);
  /** Replaces bubbles by key (null drops one), as a reminder or task they are about changes elsewhere. */
  const replace = useCallback((changes: ReadonlyMap<number, BubbleInput | null>) => {
    if (changes.size === 0) return;
    setBubbles((q) => [...changes].reduce((acc, [key, input]) => replaceBubble(acc, key, input), q));
  }, []);
  return { bubbles, ops, drop, dropQuestions, waiting, replace };
}
