// The pet page's state in one place. The root component renders from it and
// the hooks beside it read it when they act and change it through the
// actions below, so a callback made once still sees the state as it is now
// and no hook keeps a copy of its own.
import { useSyncExternalStore } from "react";
import { changeSignal, startPetState, type NudgeKind, type PetState, type Prefs, type Profile } from "../../shared";
import { emptyStage, restingPreview, type Preview, type StageFrame, type StageState } from "../behaviour/stage";
import { currentBubble, dropBubble, queueBubble, queuePreview, queueUnasked, replaceBubble, showNow, type Bubble, type BubbleInput } from "../bubbles/queue";

/** Which of the menu, the reminders panel and the quick input is open; opening one closes the others. */
export type Open = "none" | "menu" | "panel" | "quick";

export type PetPageState = {
  prefs: Prefs | null;
  profile: Profile | null;
  pet: PetState;
  todayOpen: number;
  missedCount: number;
  breakTimers: Partial<Record<NudgeKind, number>>;
  open: Open;
  /** Whether the panel takes the focus when it opens (not when the quick input shows the list beside the text). */
  panelFocus: boolean;
  /** Counts the quick input's openings, so each one focuses the field. */
  focusKey: number;
  /** From Enter in the quick input until its confirmation shows. */
  submitting: boolean;
  onboarding: 1 | 2 | null;
  greeted: boolean;
  banner: string | null;
  bubbles: Bubble[];
  /** The key the next queued bubble gets. */
  nextKey: number;
  /** Whether the window was last shown, and for which bubble (only a window that hides itself uses them). */
  shown: boolean;
  shownFor: number | null;
  docVisible: boolean;
  osReducedMotion: boolean;
  /** The robot was woken while the user is away. */
  wokeUp: boolean;
  /** The robot is being dragged awake. */
  fallingAwake: boolean;
  /** The one-shot activity playing ("none" without one), where the robot faces, and a count that restarts the drawing's animation. */
  activity: string;
  facing: "left" | "right" | "front";
  runCount: number;
  /** Whether a story runs on the stage. */
  storyBusy: boolean;
  /** What the story stage shows, and the browser transform it last set (the desktop moves the window instead). */
  stage: StageState;
  stagePreview: Preview;
  /** The time the status line is drawn for: taken as each pet state arrives and as each focus minute turns. */
  clockMs: number;
};

type QueueOp = (q: readonly Bubble[], b: Bubble) => Bubble[];
const queueOps = { queueBubble, queueUnasked, queuePreview, showNow } satisfies Record<string, QueueOp>;
export type QueueOpName = keyof typeof queueOps;

/** Sets one field; the same value leaves the state as it is, so nobody draws again for nothing. */
const setField =
  <K extends keyof PetPageState>(key: K) =>
  (s: PetPageState, value: PetPageState[K]): PetPageState =>
    Object.is(s[key], value) ? s : { ...s, [key]: value };

const closing = (s: PetPageState, which: Open): PetPageState => (s.open === which ? { ...s, open: "none" } : s);

/** Every change of the page's state, by name. */
export const petActions = {
  prefsLoaded: (s: PetPageState, prefs: Prefs) => ({ ...s, prefs }),
  profileLoaded: (s: PetPageState, profile: Profile) => ({ ...s, profile }),
  // The user's return wakes the robot anyway, so a wake-up while away ends with it.
  petState: (s: PetPageState, pet: PetState) => ({ ...s, pet, wokeUp: s.wokeUp && pet.away }),
  todayLoaded: (s: PetPageState, todayOpen: number) => ({ ...s, todayOpen }),
  missedLoaded: (s: PetPageState, missedCount: number) => ({ ...s, missedCount }),
  timersLoaded: (s: PetPageState, breakTimers: Partial<Record<NudgeKind, number>>) => ({ ...s, breakTimers }),
  banner: setField("banner"),
  openPanel: (s: PetPageState, takeFocus: boolean) => ({ ...s, open: "panel" as const, panelFocus: takeFocus }),
  closePanel: (s: PetPageState) => closing(s, "panel"),
  /** The quick input's list button: the panel beside the text, or back to the text alone. */
  toggleList: (s: PetPageState) => ({ ...s, panelFocus: false, open: s.open === "panel" ? ("quick" as const) : ("panel" as const) }),
  openQuick: (s: PetPageState) => ({ ...s, open: "quick" as const, focusKey: s.focusKey + 1 }),
  closeQuick: (s: PetPageState) => closing(s, "quick"),
  showMenu: (s: PetPageState, on: boolean) => ({ ...s, open: on ? ("menu" as const) : ("none" as const) }),
  closeMenu: (s: PetPageState) => closing(s, "menu"),
  submitting: setField("submitting"),
  onboarding: setField("onboarding"),
  greeted: setField("greeted"),
  queue: (s: PetPageState, { op, input }: { op: QueueOpName; input: BubbleInput }) => ({
    ...s,
    bubbles: queueOps[op](s.bubbles, { ...input, key: s.nextKey }),
    nextKey: s.nextKey + 1,
  }),
  dropBubble: (s: PetPageState, key: number) => ({ ...s, bubbles: dropBubble(s.bubbles, key) }),
  dropQuestions: (s: PetPageState) => ({ ...s, bubbles: s.bubbles.filter((b) => b.question === undefined) }),
  /** Replaces bubbles by key (null drops one). */
  replaceBubbles: (s: PetPageState, changes: ReadonlyMap<number, BubbleInput | null>) =>
    changes.size === 0 ? s : { ...s, bubbles: [...changes].reduce((acc, [key, input]) => replaceBubble(acc, key, input), s.bubbles) },
  shown: (s: PetPageState, shownFor: number | null) => ({ ...s, shown: true, shownFor }),
  hidden: (s: PetPageState) => ({ ...s, shown: false, shownFor: null }),
  docVisible: setField("docVisible"),
  osReducedMotion: setField("osReducedMotion"),
  wokeUp: (s: PetPageState, wokeUp: boolean) => ({ ...s, wokeUp: wokeUp && s.pet.away }),
  fallingAwake: setField("fallingAwake"),
  clock: (s: PetPageState, clockMs: number) => ({ ...s, clockMs }),
  activityStarted: (s: PetPageState, activity: string) => ({ ...s, activity, runCount: s.runCount + 1 }),
  activityOver: (s: PetPageState) => ({ ...s, activity: "none", facing: "front" as const }),
  activityCleared: (s: PetPageState) => (s.activity === "none" ? s : { ...s, activity: "none" }),
  faceFront: (s: PetPageState) => (s.facing === "front" ? s : { ...s, facing: "front" as const }),
  storyBusy: setField("storyBusy"),
  // Each frame restarts the drawing's animation; the end of a story (no step)
  // leaves the robot in the pose and facing of its last step.
  stageFrame: (s: PetPageState, { step, story, index }: StageFrame) => ({
    ...s,
    stage: {
      step,
      story,
      index,
      run: s.stage.run + 1,
      posture: step ? (step.pose ?? "stand") : s.stage.posture,
      heading: step ? (step.facing ?? "front") : s.stage.heading,
    },
  }),
  stagePreview: setField("stagePreview"),
} satisfies Record<string, (s: PetPageState, payload: never) => PetPageState>;

export type PetActions = typeof petActions;
type Payload<K extends keyof PetActions> = Parameters<PetActions[K]> extends [PetPageState, infer P] ? [P] : [];

export type PetStore = {
  get: () => PetPageState;
  dispatch: <K extends keyof PetActions>(type: K, ...payload: Payload<K>) => void;
  subscribe: (listener: () => void) => () => void;
};

export function initialPetState(docVisible: boolean, osReducedMotion: boolean, clockMs: number): PetPageState {
  return {
    prefs: null,
    profile: null,
    pet: startPetState,
    todayOpen: 0,
    missedCount: 0,
    breakTimers: {},
    open: "none",
    panelFocus: true,
    focusKey: 0,
    submitting: false,
    onboarding: null,
    greeted: false,
    banner: null,
    bubbles: [],
    nextKey: 1,
    shown: true,
    shownFor: null,
    docVisible,
    osReducedMotion,
    wokeUp: false,
    fallingAwake: false,
    clockMs,
    activity: "none",
    facing: "front",
    runCount: 0,
    storyBusy: false,
    stage: emptyStage,
    stagePreview: restingPreview,
  };
}

export function createPetStore(start: PetPageState): PetStore {
  let state = start;
  const changed = changeSignal();
  return {
    get: () => state,
    dispatch: (type, ...payload) => {
      const next = (petActions[type] as (s: PetPageState, p: unknown) => PetPageState)(state, payload[0]);
      if (next === state) return;
      state = next;
      changed.notify();
    },
    subscribe: changed.subscribe,
  };
}

/** Queues a bubble and returns the key it got. */
export function queueInStore(store: PetStore, op: QueueOpName, input: BubbleInput): number {
  const key = store.get().nextKey;
  store.dispatch("queue", { op, input });
  return key;
}

/** The page's state, re-rendering on each change. */
export function usePetPageState(store: PetStore): PetPageState {
  return useSyncExternalStore(store.subscribe, store.get);
}

/** Settings and moments that more than one hook derives from the state. */
export const hidesItselfIn = (s: PetPageState, desktop: boolean) => desktop && (s.prefs?.showOnlyWhenNeeded ?? false);
export const reducedMotionIn = (s: PetPageState) => s.osReducedMotion || (s.prefs?.reducedMotion ?? false);
export const robotSizeIn = (s: PetPageState) => s.prefs?.robotSize ?? 96;
export const roamIn = (s: PetPageState) => s.prefs?.roam ?? true;
export const asleepIn = (s: PetPageState) => s.pet.away && !s.wokeUp;
/** A window that hides itself is seen while shown; any other while its document is. */
export const visibleIn = (s: PetPageState, desktop: boolean) => (hidesItselfIn(s, desktop) ? s.shown : s.docVisible);
/** The robot holds still: in a meeting, on do not disturb, asleep, with motion reduced or out of sight. */
export const stillIn = (s: PetPageState, desktop: boolean) =>
  s.pet.meeting || s.pet.dnd || asleepIn(s) || reducedMotionIn(s) || !visibleIn(s, desktop);
/** A gesture on the robot gets a reaction: it is not still, no focus runs, no bubble or onboarding step shows and nothing is open. */
export const canReactIn = (s: PetPageState, desktop: boolean) =>
  !stillIn(s, desktop) && s.pet.focus === null && s.onboarding === null && currentBubble(s.bubbles, s.pet) === null && s.open === "none";
/** The robot watches a resting cursor only when it could react and nothing else plays, once onboarding is over. */
export const watchAllowedIn = (s: PetPageState, desktop: boolean) =>
  canReactIn(s, desktop) && !s.storyBusy && s.activity === "none" && s.prefs?.onboarded === true;
/** The act of the story on the stage, "none" without one. */
export const stageActIn = (s: PetPageState) => s.stage.step?.act ?? "none";
