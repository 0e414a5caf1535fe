// The robot's one-shot activities (a wave, a celebration, a walk) and the
// stories it plays; starting either ends the other, and the idle brain hears
// of both so it does not pick the same thing again soon.
import { useCallback, useEffect, useRef, type RefObject } from "react";
import { activityDuration } from "../activities";
import { noteStoryStarted, type IdleBrain } from "../behaviour/brain";
import { stillStory, type Story } from "../behaviour/stories";
import type { PetStore } from "./petStore";

type ActivityDeps = {
  /** Whether motion is reduced now (a walk is then left out and a story plays still). */
  reducedMotion: () => boolean;
  brain: RefObject<IdleBrain>;
  now: () => number;
  startStory: (story: Story) => Promise<void>;
  stopStory: (settle: boolean) => void;
};

/** Plays and ends the activities; the store holds which one plays, where the robot faces, and the run count. */
export function useActivity(store: PetStore, { reducedMotion, brain, now, startStory, stopStory }: ActivityDeps) {
  const activityTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  const playActivity = useCallback(
    (act: string, ms: number = activityDuration(act), settle = true) => {
      if (reducedMotion() && act === "walk") return;
      if (act === "celebrate") noteStoryStarted(brain.current, "victory", now(), Math.random);
      stopStory(settle);
      clearTimeout(activityTimer.current);
      store.dispatch("activityStarted", act);
      if (ms > 0) activityTimer.current = setTimeout(() => store.dispatch("activityOver"), ms);
    },
    [store, reducedMotion, stopStory, brain, now],
  );
  useEffect(() => () => clearTimeout(activityTimer.current), []);

  /** Ends the activity at once, without a settle or a sound. */
  const clearActivity = useCallback(() => {
    clearTimeout(activityTimer.current);
    store.dispatch("activityCleared");
  }, [store]);
  const faceFront = useCallback(() => store.dispatch("faceFront"), [store]);

  /** Plays a story; with reduced motion, its still form. */
  const playStory = useCallback(
    (story: Story) => {
      clearActivity();
      noteStoryStarted(brain.current, story.id, now(), Math.random);
      void startStory(reducedMotion() ? stillStory(story) : story);
    },
    [reducedMotion, startStory, clearActivity, brain, now],
  );
  return { playActivity, playStory, clearActivity, faceFront };
}
