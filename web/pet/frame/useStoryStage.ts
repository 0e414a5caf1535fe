// Runs the stories on the stage. What the stage shows (the step, the story,
// the browser transform) goes into the page's store, where the pointer, the
// gaze and the drawing read it; the adapter's own memory here is only whether
// the page is still there.
import { useCallback, useEffect, useMemo } from "react";
import { api, isDesktop } from "../../shared";
import { StoryRunner } from "../behaviour/runner";
import { bringOnScreen, createStageAdapter, type AdapterDeps, type Offset, type StageCommands } from "../behaviour/stage";
import type { Story } from "../behaviour/stories";
import { roamIn, robotSizeIn, type PetStore } from "./petStore";

const nativeCommands: StageCommands = {
  motionStop: (settle) => api.petMotionStop(settle),
  bounds: (size, edgeMode) => api.petBounds(size, edgeMode),
  motion: (token, dx, lift, ms, ease, size, edgeMode) => api.petMotion(token, dx, lift, ms, ease, size, edgeMode),
};

/** Running and cancelling stories, and bringing the robot back on screen; `cursor` reads the cursor's offset from the robot's head. */
export function useStoryStage(store: PetStore, cursor: () => Promise<Offset | null>) {
  const desktop = isDesktop();
  const parts = useMemo(() => {
    const memory = { mounted: true };
    const deps: AdapterDeps = {
      desktop,
      commands: nativeCommands,
      options: () => {
        const s = store.get();
        return { robotSize: robotSizeIn(s), roam: roamIn(s), cursor };
      },
      mounted: () => memory.mounted,
      showFrame: (frame) => store.dispatch("stageFrame", frame),
      preview: { get: () => store.get().stagePreview, set: (next) => store.dispatch("stagePreview", next) },
      box: () => document.querySelector<HTMLElement>("[data-pet-motion]")?.getBoundingClientRect() ?? null,
      transform: () => {
        const element = document.querySelector<HTMLElement>("[data-pet-motion]");
        return element ? getComputedStyle(element).transform : null;
      },
      viewport: () => ({ width: window.innerWidth, height: window.innerHeight }),
      sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
    };
    const adapter = createStageAdapter(deps);
    const runner = new StoryRunner(adapter);
    return {
      deps,
      adapter,
      runner,
      mount: () => {
        memory.mounted = true;
      },
      unmount: () => {
        memory.mounted = false;
        void runner.cancel(true);
      },
    };
  }, [desktop, store, cursor]);

  useEffect(() => {
    parts.mount();
    return parts.unmount;
  }, [parts]);

  const runStory = useCallback(
    (story: Story): Promise<void> => {
      parts.adapter.begin(story);
      return parts.runner.run(story).catch(() => undefined);
    },
    [parts],
  );
  const cancelStory = useCallback((settle = true) => parts.runner.cancel(settle), [parts]);
  const clearStage = useCallback(() => bringOnScreen(parts.runner, parts.adapter, parts.deps), [parts]);
  return { runStory, cancelStory, clearStage };
}
