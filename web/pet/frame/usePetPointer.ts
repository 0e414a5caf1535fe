// The mouse and the keys on the robot: a click opens the menu, a double
// click or a stroke gets a reaction, a press and move drags the window, and
// a cursor resting near the robot is watched. The reading of those gestures
// lives in PetPointer; this hook gives it what the page's store holds when a
// gesture ends, rather than when the pointer was made.
import { useEffect, useMemo, type KeyboardEvent, type PointerEvent } from "react";
import { api, giveFocusBack } from "../../shared";
import { family, type usePetVoice } from "../../shared/voice";
import { startWindowDrag } from "../../shared/helpers";
import { PetPointer, zoneAt } from "../behaviour/pointer";
import type { Offset } from "../behaviour/stage";
import type { Story } from "../behaviour/stories";
import { asleepIn, canReactIn, roamIn, stageActIn, watchAllowedIn, type PetStore } from "./petStore";

/** A cursor farther than this from the robot's head is not watched. */
const WATCH_REACH = 240;

type PointerActions = {
  now: () => number;
  playActionSound: (name: string) => void;
  showMenu: (open: boolean) => void;
  closeMenu: () => void;
  playActivity: (act: string, ms?: number, settle?: boolean) => void;
  stopStory: (settle: boolean) => void;
  playStory: (story: Story) => void;
  speak: ReturnType<typeof usePetVoice>["speak"];
  wakeUp: () => void;
  setFallingAwake: (on: boolean) => void;
};

const robotZone = (event: { clientY: number; currentTarget: Element }) => {
  const box = event.currentTarget.getBoundingClientRect();
  return zoneAt(event.clientY - box.top, box.height);
};

/** The robot's pointer, the handlers for the robot's element, and `followPagePointer` for moves anywhere on the page. */
export function usePetPointer(store: PetStore, desktop: boolean, actions: PointerActions) {
  const { now: clock, playActionSound, showMenu, closeMenu, playActivity, stopStory, playStory, speak, wakeUp, setFallingAwake } = actions;
  const pointer = useMemo(
    () =>
      new PetPointer({
        now: clock,
        random: Math.random,
        onboarding: () => store.get().onboarding !== null,
        canReact: () => canReactIn(store.get(), desktop),
        sleepy: () => {
          const s = store.get();
          const act = stageActIn(s);
          return asleepIn(s) || act === "nap" || act === "doze";
        },
        roam: () => roamIn(store.get()),
        toggleMenu: () => {
          const opening = store.get().open !== "menu";
          playActionSound(opening ? "open" : "tap");
          showMenu(opening);
        },
        closeMenu,
        escape: () => {
          closeMenu();
          playActivity("none");
        },
        playActivity,
        cancelStory: (settle) => stopStory(settle),
        playStory,
        speak: (moment, name) => {
          if (store.get().prefs?.voiceMoments?.[moment] !== false) speak(family(name), "reaction");
        },
        startDrag: startWindowDrag,
        settle: () => api.petSettle(),
        setWokeUp: wakeUp,
        setFallingAwake,
        dragOver: () => {
          // Nothing of the page's holds the keyboard after a drag (a menu the
          // press found open keeps it): the keys the user types next belong
          // to the window they came from, and the robot shows no focus ring.
          if (store.get().open !== "none") return;
          const robot = document.activeElement;
          if (robot instanceof HTMLElement && robot.classList.contains("pet-robot")) robot.blur();
          giveFocusBack();
        },
      }),
    [store, desktop, speak, clock, playActivity, stopStory, playStory, closeMenu, showMenu, playActionSound, wakeUp, setFallingAwake],
  );
  useEffect(() => () => pointer.dispose(), [pointer]);

  /** A pointer at `offset` from the robot's head, moving over the page with `buttons` held. */
  const followPagePointer = (offset: Offset, buttons: number) => {
    if (Math.hypot(offset.x, offset.y) > WATCH_REACH) {
      pointer.cursorAway();
      return;
    }
    if (buttons !== 0 || !watchAllowedIn(store.get(), desktop)) return;
    pointer.watchCursor(offset);
  };

  const robotHandlers = {
    onPointerDown: (e: PointerEvent) => {
      // The moves of a press belong to the robot even when they leave its drawing.
      if (e.button === 0) e.currentTarget.setPointerCapture?.(e.pointerId);
      pointer.down(e.button, { x: e.screenX, y: e.screenY });
    },
    onPointerMove: (e: PointerEvent) => void pointer.move({ x: e.screenX, y: e.screenY }, e.buttons, robotZone(e)),
    onPointerUp: () => pointer.up(),
    onPointerCancel: () => pointer.up(),
    onPointerLeave: () => pointer.leave(),
    onClick: (e: { detail: number }) => pointer.click(e.detail),
    onDoubleClick: (e: { clientY: number; currentTarget: Element }) => pointer.doubleClick(robotZone(e)),
    onKeyDown: (e: KeyboardEvent) => {
      if (pointer.key(e.key)) e.preventDefault();
    },
  };
  return { pointer, robotHandlers, followPagePointer };
}
