// The robot's one-shot activities (a wave, a celebration, a walk) and the
// stories it plays; starting either ends the other, and the idle brain hears
// of both so it does not pick the same thing again soon.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { activityDuration } from "../activities";
import { noteStoryStarted, type IdleBrain } from "../behaviour/brain";
import { stillStory, type Story } from "../behaviour/stories";

type ActivityDeps = {
  /** Whether motion is reduced now (a walk is then left out and a story plays still). */
  reducedMotion: () => boolean;
  brain: RefObject<IdleBrain>;
  now: () => number;
  startStory: (story: Story) => Promise<void>;
  stopStory: (settle: boolean) => void;
};

/** The activity playing ("none" without one), where the robot faces, and a count that restarts the drawing's animation. */
export function useActivity({ reducedMotion, brain, now, startStory, stopStory }: ActivityDeps) {
  const [activity, setActivity] = useState("none");
  const [facing, setFacing] = useState<"left" | "right" | "front">("front");
  const [runCount, setRunCount] = useState(0);
  const activityTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  const playActivity = useCallback(
    (act: string, ms: number = activityDuration(act), settle = true) => {
      if (reducedMotion() && act === "walk") return;
      if (act === "celebrate") noteStoryStarted(brain.current, "victory", now(), Math.random);
      stopStory(settle);
      clearTimeout(activityTimer.current);
      setActivity(act);
      setRunCount((n) => n + 1);
      if (ms > 0) {
        activityTimer.current = setTimeout(() => {
          setActivity("none");
          setFacing("front");
        }, ms);
      }
    },
    [reducedMotion, stopStory, brain, now],
  );
  useEffect(() => () => clearTimeout(activityTimer.current), []);

  /** Ends the activity at once, without a settle or a sound. */
  const clearActivity = useCallback(() => {
    clearTimeout(activityTimer.current);
    setActivity("none");
  }, []);
  const faceFront = useCallback(() => setFacing("front"), []);

  /** Plays a story; with reduced motion, its still form. */
  const playStory = useCallback(
    (story: Story) => {
      clearActivity();
      noteStoryStarted(brain.current, story.id, now(), Math.random);
      void startStory(reducedMotion() ? stillStory(story) : story);
    },
    [reducedMotion, startStory, clearActivity, brain, now],
  );
  return { activity, facing, runCount, playActivity, playStory, clearActivity, faceFront };
}
