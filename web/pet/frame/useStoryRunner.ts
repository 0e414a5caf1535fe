// One story at a time on the stage. A newer story or a cancel ends the one
// before, and the old story's end must not mark the newer one as done, so
// each run is numbered and only the latest may clear the busy flag.
import { useCallback, useRef, useState } from "react";
import type { Story } from "../behaviour/stories";

/** Whether a story runs, and starting, stopping or forgetting one; `runStory`/`cancelStory` are the stage's. */
export function useStoryRunner(runStory: (story: Story) => Promise<void>, cancelStory: (settle: boolean) => unknown) {
  const storyRun = useRef(0);
  const [storyBusy, setStoryBusy] = useState(false);
  const storyBusyRef = useRef(false);
  /** Marks no story as running, so the end of the one that ran counts for nothing. */
  const forgetStory = useCallback(() => {
    storyRun.current++;
    storyBusyRef.current = false;
    setStoryBusy(false);
  }, []);
  /** Runs a story and follows whether it still runs. */
  const startStory = useCallback(
    (story: Story): Promise<void> => {
      const mine = ++storyRun.current;
      storyBusyRef.current = true;
      setStoryBusy(true);
      return runStory(story).finally(() => {
        if (storyRun.current !== mine) return;
        storyBusyRef.current = false;
        setStoryBusy(false);
      });
    },
    [runStory],
  );
  const stopStory = useCallback(
    (settle: boolean) => {
      if (!storyBusyRef.current) return;
      forgetStory();
      void cancelStory(settle);
    },
    [cancelStory, forgetStory],
  );
  return { storyBusy, startStory, stopStory, forgetStory };
}
