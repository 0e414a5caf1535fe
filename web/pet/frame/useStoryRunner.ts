// One story at a time on the stage. A newer story or a cancel ends the one
// before, and the old story's end must not mark the newer one as done, so
// each run is numbered and only the latest may clear the busy flag.
import { useCallback, useRef } from "react";
import type { Story } from "../behaviour/stories";
import type { PetStore } from "./petStore";

/** Starting, stopping or forgetting a story (the store says whether one runs); `runStory`/`cancelStory` are the stage's. */
export function useStoryRunner(store: PetStore, runStory: (story: Story) => Promise<void>, cancelStory: (settle: boolean) => unknown) {
  const storyRun = useRef(0);
  /** Marks no story as running, so the end of the one that ran counts for nothing. */
  const forgetStory = useCallback(() => {
    storyRun.current++;
    store.dispatch("storyBusy", false);
  }, [store]);
  /** Runs a story and follows whether it still runs. */
  const startStory = useCallback(
    (story: Story): Promise<void> => {
      const mine = ++storyRun.current;
      store.dispatch("storyBusy", true);
      return runStory(story).finally(() => {
        if (storyRun.current !== mine) return;
        store.dispatch("storyBusy", false);
      });
    },
    [store, runStory],
  );
  const stopStory = useCallback(
    (settle: boolean) => {
      if (!store.get().storyBusy) return;
      forgetStory();
      void cancelStory(settle);
    },
    [store, cancelStory, forgetStory],
  );
  return { startStory, stopStory, forgetStory };
}
