// The queue of speech bubbles, kept in the page's store. Each bubble gets a
// key of its own when queued, so the code that queued it can drop or replace
// it later.
import { useMemo } from "react";
import type { BubbleInput } from "../bubbles/queue";
import { queueInStore, type PetStore, type QueueOpName } from "./petStore";

/** The operations on the queue; all of them keep their identity across renders. */
export function useBubbleQueue(store: PetStore) {
  return useMemo(() => {
    const put = (op: QueueOpName) => (input: BubbleInput) => queueInStore(store, op, input);
    return {
      ops: { queueBubble: put("queueBubble"), queueUnasked: put("queueUnasked"), queuePreview: put("queuePreview"), showNow: put("showNow") },
      drop: (key: number) => store.dispatch("dropBubble", key),
      dropQuestions: () => store.dispatch("dropQuestions"),
      // Callbacks made once (the messages' follow-ups) read the queue as it is now.
      waiting: () => store.get().bubbles,
      /** Replaces bubbles by key (null drops one), as a reminder or task they are about changes elsewhere. */
      replace: (changes: ReadonlyMap<number, BubbleInput | null>) => store.dispatch("replaceBubbles", changes),
    };
  }, [store]);
}
