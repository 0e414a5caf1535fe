// While nothing else happens, the idle brain picks the robot's next story
// after a wait it chooses; a cursor near the robot is watched first.
import { useEffect, type RefObject } from "react";
import { api } from "../../shared";
import { idleDelay, pickStory, type IdleBrain, type IdleContext } from "../behaviour/brain";
import type { PetPointer } from "../behaviour/pointer";
import type { Story } from "../behaviour/stories";

type IdleLoop = Omit<IdleContext, "hour"> & {
  /** Whether the robot is free to idle: nothing shown, opened or playing. */
  allowed: boolean;
  robotSize: number;
  brain: RefObject<IdleBrain>;
  pointer: PetPointer;
  playStory: (story: Story) => void;
  now: () => number;
};

/** Runs the idle loop while `allowed`; anything that changes what it picks from starts a new wait. */
export function useIdleLoop({ allowed, roam, resting, focus, chattiness, robotSize, brain, pointer, playStory, now }: IdleLoop) {
  useEffect(() => {
    if (!allowed) return;
    let alive = true;
    let timer: ReturnType<typeof setTimeout>;
    const wait = () => {
      const context: IdleContext = { roam, resting, focus, chattiness, hour: new Date().getHours() };
      timer = setTimeout(async () => {
        if (document.hidden) return;
        const offset = context.focus ? null : await api.petCursor(robotSize).catch(() => null);
        if (!alive) return;
        if (!context.focus && pointer.watchCursor(offset)) return;
        const story = pickStory(brain.current, context, now(), Math.random);
        if (story) playStory(story);
        else wait();
      }, idleDelay(brain.current, context, now(), Math.random));
    };
    wait();
    return () => {
      alive = false;
      clearTimeout(timer);
    };
  }, [allowed, focus, resting, roam, robotSize, chattiness, pointer, playStory, brain, now]);
}
