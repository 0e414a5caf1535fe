// Everything Nilo does on its own is a story: steps of activities with their
// gaze, face, pose, prop and window motion. The catalogue holds the built-in
// ones; every run plays a fresh, slightly varied copy, so the robot never
// repeats itself exactly.
import { activityMs, type Activity } from "../activities";
import type { Expression, Facing, Look, PoseName, Prop } from "../robot";
// The robot drawing owns the default face of each activity.
import { activityFace as activityFaceOf } from "../robot/faces";

export type Ease = "soft" | "fall" | "linear";
export type Edge = "nearest" | "far" | "left" | "right" | "center";

/** Move the window dx px sideways and lift it above the floor; an edge replaces dx by the room on that side. */
export type Motion = { dx: number; lift?: number; edge?: Edge; atEdge?: boolean; ease?: Ease };

/** "watch": the gaze follows the cursor; "leap": the pounce aims at it; "verdict": was it caught? */
export type Chase = "watch" | "leap" | "verdict";

export type StoryStep = {
  act: Activity;
  ms: number;
  look?: Look;
  face?: Expression;
  pose?: PoseName;
  facing?: Facing;
  prop?: Prop;
  pace?: number;
  motion?: Motion;
  chase?: Chase;
  ifCaught?: boolean;
};

export type Story = {
  id: string;
  calm?: boolean;
  roaming?: boolean;
  steps: StoryStep[];
  /** Steps played after the closing steps (a crash's shake-off). */
  outro?: StoryStep[];
  label?: string;
  icon?: string;
};

/** A source of numbers in [0, 1). */
export type Random = () => number;

type Options = Omit<StoryStep, "act" | "ms">;
const s = (act: Activity, ms: number, options: Options = {}): StoryStep => ({ act, ms, ...options });
const L = (x: number, y: number): Look => ({ x, y });
const desk = { prop: "desk", pose: "sit" } as const;
const book = { prop: "book", pose: "sit" } as const;
const sit = { pose: "sit" } as const;

type Entry = Story & { label: string; icon: string };

export const catalogue: readonly Entry[] = [
  { id: "inspect", label: "Inspects something on the floor", icon: "🔍", calm: true, steps: [
    s("none", 600, { look: L(-0.2, 0.7), face: "curious" }), s("inspect", 2800, { look: L(-0.2, 0.7) }), s("brushOff", 1000), s("none", 700)] },
  { id: "fidget", label: "Fidgets", icon: "🤏", calm: true, steps: [s("fidget", 2400), s("none", 800, { look: L(0.3, 0), face: "neutral" })] },
  { id: "balance", label: "Balances on one foot", icon: "🤸", steps: [
    s("none", 550, { face: "mischievous", look: L(0, 0.5) }), s("balance", 3200), s("proud", 850, { face: "happy" }), s("none", 650)] },
  { id: "climb", label: "Tries to climb the screen edge", icon: "🧗", roaming: true, steps: [
    s("walk", 1200, { motion: { dx: 0, edge: "nearest", atEdge: true, ease: "soft" } }), s("determined", 800),
    s("climb", 2500, { motion: { dx: 0, lift: 90 } }), s("struggle", 1100), s("fall", 650, { motion: { dx: 0, ease: "fall" } }),
    s("land", 520), s("stomp", 1300), s("determined", 700), s("climb", 2900, { motion: { dx: 0, lift: 145 } }), s("struggle", 1000),
    s("fall", 800, { motion: { dx: 0, ease: "fall" } }), s("land", 520), s("sit", 2500, { ...sit, face: "content" }),
    s("breathe", 1800, { ...sit, face: "content" })] },
  { id: "victory", label: "Celebrates", icon: "🏆", steps: [s("celebrate", 1600), s("dance", 2600), s("proud", 1600)] },
  { id: "trip", label: "Trips over", icon: "🤕", roaming: true, steps: [
    s("walk", 1600, { motion: { dx: 75, ease: "linear" } }), s("trip", 900), s("land", 520), s("look", 1600), s("brushOff", 1400), s("proud", 1000)] },
  { id: "sleepyStudy", label: "Dozes off over work", icon: "😴", calm: true, steps: [
    s("study", 9000, desk), s("doze", 2600, desk), s("startle", 700, desk), s("type", 3200, desk), s("wink", 1400, desk)] },
  { id: "catch", label: "Tries to catch the cursor", icon: "🐾", steps: [
    s("none", 800, { face: "curious", chase: "watch" }), s("crouch", 600, { face: "mischievous", chase: "watch" }),
    s("pounce", 700, { motion: { dx: 0, ease: "soft" }, chase: "leap" }), s("grab", 500, { chase: "verdict" }),
    s("celebrate", 1400, { face: "veryHappy", ifCaught: true }), s("love", 1600, { ifCaught: true }), s("miss", 1400),
    s("none", 2400, { face: "mischievous", chase: "watch" }), s("crouch", 300, { face: "determined", chase: "watch" }),
    s("pounce", 600, { motion: { dx: 0, ease: "soft" }, chase: "leap" }), s("grab", 500, { chase: "verdict" }),
    s("celebrate", 1400, { face: "veryHappy", ifCaught: true }), s("love", 1600, { ifCaught: true }),
    s("stomp", 1300, { face: "annoyed" }), s("crossArms", 2200)] },
  { id: "crash", label: "Crashes down and cries", icon: "💥", steps: [
    s("splat", 900, sit), s("none", 700, { ...sit, face: "sniffle", look: L(0, 0.5) }), s("cry", 3400, sit), s("standUp", 900, { face: "sniffle" }),
    s("sob", 1800), s("walk", 1000, { motion: { dx: 0, edge: "nearest", atEdge: true, ease: "linear" }, pace: 0.9, face: "sniffle" }),
    s("sit", 1400, { ...sit, face: "sniffle", facing: "front" }), s("sulk", 9000, sit), s("wipe", 1400, sit), s("none", 900, { ...sit, face: "content" })],
    outro: [s("shake", 1000, { face: "happy" }), s("hop", 950, { face: "happy" })] },
  { id: "crashAgain", label: "Crashes down again, annoyed", icon: "😤", steps: [
    s("splat", 900, sit), s("none", 600, { ...sit, face: "sniffle", look: L(0, -0.8) }), s("cry", 2200, sit), s("standUp", 900, { face: "sniffle" }),
    s("wipe", 1300), s("stomp", 1300, { face: "annoyed" }), s("crossArms", 2000, { face: "pout" }), s("none", 900, { face: "sniffle", look: L(0, -0.4) })],
    outro: [s("shake", 1000, { face: "content" })] },
  { id: "wokenUp", label: "Woken up by a drop", icon: "🥱", steps: [
    s("land", 520, { face: "surprised" }), s("startle", 600), s("none", 750, { face: "surprised", look: L(-0.9, 0) }),
    s("none", 650, { face: "surprised", look: L(0.9, 0) }), s("scratch", 1500, { face: "sleepy" }), s("yawn", 2200), s("stretch", 2400),
    s("shake", 1000, { face: "happy" })] },
  { id: "phew", label: "Lands safely", icon: "😮‍💨", steps: [s("land", 520), s("none", 800, { face: "surprised", look: L(0, -1) }), s("relief", 1300)] },
  { id: "water", label: "Fetches a bottle of water", icon: "💧", roaming: true, steps: [
    s("none", 600, { face: "curious", look: L(0, -0.6) }), s("nod", 700, { face: "happy" }),
    s("walk", 1000, { prop: "cooler", motion: { dx: 0, edge: "nearest", ease: "linear" }, pace: 2, face: "happy" }),
    s("none", 500, { prop: "cooler", face: "curious" }), s("pickBottle", 1700, { prop: "cooler", face: "happy" }),
    s("fill", 3400, { prop: "cooler", face: "focused" }), s("capBottle", 1100, { prop: "bottle", face: "happy" }),
    s("walk", 1000, { prop: "bottle", motion: { dx: 0, edge: "center", ease: "linear" }, pace: 2, face: "happy" }),
    s("offer", 1000, { prop: "bottle", facing: "front", face: "happy" })] },
  { id: "eyesBreak", label: "Rests its eyes", icon: "👀", calm: true, steps: [
    s("none", 500, { face: "curious", look: L(0, -0.4) }), s("lookFar", 3000, { face: "calm", look: L(-0.7, -0.5) }),
    s("lookFar", 2400, { face: "calm", look: L(0.7, -0.5) }), s("none", 600, { face: "content", facing: "front" })] },
  { id: "stretchBreak", label: "Stretches", icon: "🙆", calm: true, steps: [
    s("stretch", 3100, { face: "happy" }), s("shake", 1000), s("none", 600, { face: "content", facing: "front" })] },
  { id: "moveBreak", label: "Moves about", icon: "🏃", steps: [
    s("squat", 3000, { face: "determined" }), s("hop", 1000, { face: "happy" }), s("none", 600, { face: "happy", facing: "front" })] },
  { id: "ball", label: "Plays with a ball", icon: "⚽", steps: [
    s("dribble", 2600, { prop: "ball", look: L(0.3, 0.8) }), s("walk", 1600, { prop: "ball", motion: { dx: 120 }, face: "veryHappy", pace: 1.3 }),
    s("none", 500, { prop: "ball", face: "mischievous", facing: "front", look: L(0.4, 0.6) }), s("juggle", 3400, { prop: "ball", look: L(0, -1) }),
    s("hugBall", 1800, { prop: "ball" })] },
  { id: "patrol", label: "Patrols the screen", icon: "🛡", roaming: true, steps: [
    s("none", 800, { face: "curious" }), s("walk", 1000, { motion: { dx: 0, edge: "nearest", atEdge: true, ease: "linear" }, pace: 1.2, face: "happy" }),
    s("lookFar", 1600, { face: "curious" }), s("walk", 1000, { motion: { dx: 0, edge: "far", atEdge: true, ease: "linear" }, pace: 1.3, face: "happy" }),
    s("lookFar", 1400, { face: "curious" }), s("proud", 1000, { facing: "front" })] },
  { id: "dance", label: "Dances", icon: "💃", steps: [s("dance", 2400), s("spin", 1700), s("dizzy", 1700), s("sit", 1600, sit), s("shoulderDance", 1600, sit)] },
  { id: "peekaboo", label: "Plays peekaboo", icon: "🙈", steps: [s("peekLeft", 1300), s("hide", 1000), s("peekRight", 1300), s("hide", 700), s("wave", 2000)] },
  { id: "book", label: "Reads a book", icon: "📖", calm: true, steps: [
    s("read", 7000, book), s("confused", 1200, book), s("bookFlip", 1300, book), s("wink", 1100, book), s("read", 6500, book)] },
  { id: "plane", label: "Folds a paper plane", icon: "✈", steps: [
    s("fold", 2000, { prop: "plane", look: L(0, 0.5) }), s("planeFlop", 1800, { prop: "plane" }), s("confused", 1000, { prop: "plane" }),
    s("fold", 1600, { prop: "plane", look: L(0, 0.5) }), s("planeFly", 3000, { prop: "plane", look: L(0.8, -0.5) }), s("proud", 1100, { face: "happy" })] },
  { id: "bubbles", label: "Blows bubbles", icon: "🫧", steps: [
    s("blowBubble", 2000, { prop: "bubbles" }), s("none", 900, { prop: "bubbles", look: L(0.4, -0.7), face: "curious" }),
    s("reach", 1400, { prop: "bubbles", look: L(0.4, -0.7), face: "curious" }), s("popBubble", 750, { prop: "bubbles" }), s("startle", 450),
    s("none", 1200, { face: "happy" })] },
  { id: "draw", label: "Draws a picture", icon: "🖍", calm: true, steps: [
    s("doodle", 8000, { prop: "drawing", ...sit }), s("showDrawing", 2200, { prop: "drawing", ...sit }), s("proud", 1700, { prop: "drawing", ...sit })] },
  { id: "sip", label: "Sips from a mug", icon: "☕", calm: true, steps: [
    s("sip", 2300, { prop: "mug" }), s("calm", 1400, { prop: "mug" }), s("wobble", 1300, { prop: "mug" }), s("relief", 1400, { prop: "mug" })] },
  { id: "blocks", label: "Stacks blocks", icon: "🧱", steps: [
    s("stack", 2800, { prop: "blocks", ...sit }), s("topple", 1500, { prop: "blocks", ...sit }), s("startle", 700, { prop: "blocks", ...sit }),
    s("determined", 900, { prop: "blocks", ...sit }), s("rebuild", 2800, { prop: "blocks", ...sit }), s("celebrate", 1600, { prop: "blocks" })] },
  { id: "sneak", label: "Sneaks about", icon: "🥷", roaming: true, steps: [
    s("none", 900, { face: "mischievous", look: L(0.5, 0) }), s("sneak", 2200, { face: "mischievous", motion: { dx: 55 } }),
    s("none", 1000, { facing: "front", look: L(0, 0), face: "curious" }), s("sneak", 1400, { motion: { dx: 35 }, face: "mischievous" }),
    s("innocent", 1500, { facing: "front" }), s("none", 650, { facing: "front" })] },
  { id: "hideSeek", label: "Plays hide and seek", icon: "🫣", steps: [s("coverEyes", 1800), s("peekEye", 1600), s("coverEyes", 1000), s("love", 1800)] },
  { id: "nap", label: "Takes a nap", icon: "💤", calm: true, steps: [s("stretch", 2600), s("yawn", 2400), s("nap", 26000, sit), s("sleepy", 1600, sit)] },
  { id: "attention", label: "Asks for attention", icon: "👋", steps: [s("wave", 2000), s("waveBoth", 1800), s("look", 1000), s("love", 1700)] },
  { id: "hero", label: "Plays the hero", icon: "🦸", steps: [
    s("hero", 1800, { prop: "cape" }), s("crouch", 900, { prop: "cape" }), s("hop", 1000, { prop: "cape" }), s("proud", 2000, { prop: "cape" })] },
  { id: "stroll", label: "Strolls along the screen", icon: "🚶", roaming: true, steps: [
    s("look", 1200), s("walk", 1000, { motion: { dx: 0, edge: "nearest", ease: "linear" } }), s("look", 1800),
    s("walk", 1000, { motion: { dx: 0, edge: "far", ease: "linear" } }), s("look", 1500), s("sit", 2400, sit)] },
  { id: "wander", label: "Wanders a little", icon: "🧭", roaming: true, steps: [
    s("none", 900, { look: L(0.7, 0.2), face: "curious" }), s("walk", 2000, { motion: { dx: 100 } }), s("inspect", 2500, { look: L(0.2, 0.7) }),
    s("none", 900, { facing: "front", face: "happy" })] },
  { id: "scratch", label: "Scratches its head", icon: "🤔", calm: true, steps: [
    s("none", 700, { look: L(0.3, -0.6), face: "thinking" }), s("scratch", 1800), s("nod", 900, { face: "happy" })] },
  { id: "kick", label: "Kicks a pebble", icon: "🦶", steps: [
    s("none", 650, { look: L(0.2, 0.8), face: "mischievous" }), s("kick", 1100), s("lookFar", 1700, { look: L(0.6, -0.2), face: "curious" }), s("innocent", 1300)] },
  { id: "hum", label: "Hums along", icon: "🎵", calm: true, steps: [s("sway", 4500), s("tapFoot", 2600)] },
  { id: "shake", label: "Shakes itself", icon: "〰", calm: true, steps: [s("shake", 1000), s("none", 700, { face: "happy" })] },
  { id: "hop", label: "Hops about", icon: "🐇", steps: [s("hop", 950, { face: "veryHappy" }), s("hop", 900, { face: "veryHappy" }), s("wink", 1200)] },
  { id: "zoomies", label: "Gets the zoomies", icon: "💨", roaming: true, steps: [
    s("crouch", 700, { face: "mischievous" }), s("walk", 900, { motion: { dx: 170, ease: "linear" }, pace: 2.2, face: "veryHappy" }), s("dizzy", 1300),
    s("shake", 900), s("proud", 1100, { facing: "front" })] },
  { id: "peekEdge", label: "Peeks past the screen edge", icon: "👁", roaming: true, steps: [
    s("walk", 1000, { motion: { dx: 0, edge: "nearest", ease: "linear" }, face: "curious" }), s("lookFar", 2400, { face: "curious" }), s("scratch", 1600),
    s("walk", 2000, { motion: { dx: 140 } }), s("none", 800, { facing: "front", face: "content" })] },
  { id: "sneeze", label: "Sneezes", icon: "🤧", steps: [
    s("none", 700, { look: L(0, -0.5), face: "curious" }), s("sniff", 1100), s("sneeze", 550), s("startle", 500), s("innocent", 1300)] },
  { id: "hiccup", label: "Has the hiccups", icon: "😯", steps: [
    s("none", 900, { face: "content" }), s("hiccup", 700), s("none", 1000, { face: "surprised", look: L(0, 0.4) }), s("hiccup", 700), s("innocent", 1300)] },
  { id: "knock", label: "Knocks on the screen", icon: "✊", steps: [s("knock", 1900), s("none", 1000, { face: "listening" }), s("wave", 1600, { face: "happy" })] },
  { id: "moonwalk", label: "Moonwalks", icon: "🕺", roaming: true, steps: [
    s("none", 800, { face: "mischievous" }), s("moonwalk", 2600, { motion: { dx: 90 } }), s("spin", 1500, { facing: "front" }), s("wink", 1200, { facing: "front" })] },
  { id: "workout", label: "Works out", icon: "🏋", steps: [s("squat", 3000), s("flex", 1500), s("none", 700, { face: "happy" })] },
  { id: "airGuitar", label: "Plays air guitar", icon: "🎸", steps: [s("airGuitar", 3200), s("hop", 900, { face: "veryHappy" }), s("proud", 1100)] },
  { id: "boxing", label: "Shadow-boxes", icon: "🥊", steps: [s("punch", 2400), s("hop", 800), s("punch", 1600), s("flex", 1200)] },
  { id: "meditate", label: "Meditates", icon: "🧘", calm: true, steps: [s("meditate", 7000, sit), s("none", 1200, { ...sit, face: "content" })] },
  { id: "butterfly", label: "Follows a butterfly", icon: "🦋", steps: [
    s("none", 800, { look: L(-0.5, -0.6), face: "curious" }), s("track", 3200, { look: L(0, -0.6) }), s("swat", 900),
    s("none", 1100, { look: L(0.6, -0.8), face: "surprised" }), s("wave", 1400, { face: "happy" })] },
  { id: "improv", label: "Makes something up", icon: "✨", steps: [s("none", 900, { face: "curious" }), s("kick", 1100), s("hop", 900), s("wink", 1100)] },
  { id: "observe", label: "Looks around", icon: "👀", calm: true, steps: [s("look", 2600), s("none", 1500)] },
  { id: "rest", label: "Sits and rests", icon: "🪑", calm: true, steps: [s("sit", 1600, sit), s("none", 7000, { ...sit, face: "content" })] },
  { id: "stretch", label: "Stretches a little", icon: "🙆", calm: true, steps: [s("stretch", 3100), s("none", 1200, { face: "calm" })] },
  { id: "study", label: "Works at its desk", icon: "💻", calm: true, steps: [
    s("study", 7500, desk), s("none", 2600, { ...desk, look: L(0.2, -0.1) }), s("type", 4500, desk), s("none", 2400, desk)] },
];

const byId = new Map(catalogue.map((story) => [story.id, story]));

export function catalogueStory(id: string): Entry | undefined {
  return byId.get(id);
}

// ---- copies ----

/** A step with its own look and motion, free to change. */
export const copyStep = (step: StoryStep): StoryStep => ({
  ...step,
  ...(step.look ? { look: { ...step.look } } : {}),
  ...(step.motion ? { motion: { ...step.motion } } : {}),
});

function copyStory(story: Story): Story {
  return { ...story, steps: story.steps.map(copyStep), ...(story.outro ? { outro: story.outro.map(copyStep) } : {}) };
}

/** The plain catalogue story, copied: bubble intros play it as written. */
export function introStory(id: string): Story | undefined {
  const story = byId.get(id);
  return story ? copyStory(story) : undefined;
}

export const waterIntro = (): Story => introStory("water")!;

const breakIntros: Record<string, string> = { eyes: "eyesBreak", stretch: "stretchBreak", break: "stretchBreak", move: "moveBreak" };

export function breakIntro(kind: string): Story {
  return introStory(breakIntros[kind] ?? "stretchBreak")!;
}

/** Under reduced motion a story shrinks to one still step of 3500 ms: the first that holds a prop, else the last. */
export function stillStory(story: Story): Story {
  const step = story.steps.find((s) => s.prop) ?? story.steps[story.steps.length - 1];
  if (!step) return { id: story.id, steps: [] };
  const { motion: _motion, ...still } = copyStep(step);
  return { id: story.id, ...(story.calm ? { calm: true } : {}), steps: [{ ...still, ms: 3500 }] };
}

export function storyLength(story: Story): number {
  return story.steps.reduce((sum, step) => sum + step.ms, 0);
}

// ---- variation ----

export const pick = <T>(list: readonly T[], random: Random): T => list[Math.min(list.length - 1, Math.floor(random() * list.length))];
export const jitter = (ms: number, random: Random): number => Math.round(ms * (0.8 + random() * 0.4));
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

function pickSteps(steps: readonly StoryStep[], ...indices: number[]): StoryStep[] {
  return indices.map((i) => copyStep(steps[i]));
}
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);
const withMotion = (step: StoryStep, dx: number): StoryStep => ({ ...copyStep(step), motion: { ...step.motion!, dx } });

/** The catalogue steps of a story after its variant roll (r in [0, 1)). */
function variant(story: Story, r: number, random: Random): StoryStep[] {
  const c = story.steps;
  const all = () => c.map(copyStep);
  switch (story.id) {
    case "climb":
      return r < 0.7 ? pickSteps(c, ...range(0, 6), 12, 13) : all();
    case "book":
      return r < 0.7 ? pickSteps(c, 0, 2, 4) : all();
    case "dance":
      return r < 0.65 ? [s("dance", 4400), s("proud", 1300)] : all();
    case "plane":
      return r < 0.65 ? pickSteps(c, 0, 4, 5) : all();
    case "sip":
      return r < 0.8 ? pickSteps(c, 0, 1, 3) : all();
    case "hum":
      return r < 0.5 ? pickSteps(c, r < 0.25 ? 0 : 1) : all();
    case "kick":
      return r < 0.4 ? [...pickSteps(c, 0, 1, 2), s("proud", 900, { face: "happy" })] : all();
    case "hop":
      return r < 0.5 ? pickSteps(c, 0, 2) : all();
    case "improv":
      return improvise(random);
    case "sneeze":
      if (r < 0.25) return [...pickSteps(c, 0, 1), s("none", 900, { face: "neutral" }), s("scratch", 1400)];
      if (r < 0.45) return [...pickSteps(c, 0, 1, 2), s("sniff", 600), s("sneeze", 550), ...pickSteps(c, 3, 4)];
      return all();
    case "hiccup":
      return r < 0.4 ? [...pickSteps(c, 0, 1, 2, 3), s("none", 900, { face: "surprised" }), s("hiccup", 700), ...pickSteps(c, 4)] : all();
    case "knock":
      return [...pickSteps(c, 0, 1), [copyStep(c[2]), s("love", 1500), s("innocent", 1300)][Math.min(2, Math.floor(r * 3))]];
    case "moonwalk":
      return r < 0.3 ? [...pickSteps(c, 0, 1), s("trip", 900), s("brushOff", 1300)] : all();
    case "workout":
      return r < 0.3 ? [...pickSteps(c, 0), s("sit", 1800, { ...sit, face: "content" })] : all();
    case "airGuitar":
      return r < 0.5 ? pickSteps(c, 0, 2) : all();
    case "boxing":
      return r < 0.3 ? [...pickSteps(c, 0), s("dizzy", 1300), s("shake", 900)] : all();
    case "meditate":
      return r < 0.35 ? [s("meditate", 4000, sit), s("startle", 600, sit), s("meditate", 3000, sit)] : all();
    case "butterfly":
      return r < 0.35 ? [...pickSteps(c, 0, 1), s("love", 1600)] : all();
    case "ball":
      if (r < 0.35) {
        return [...pickSteps(c, 0, 1, 2), { ...copyStep(c[3]), ms: 2200 }, s("bonk", 800, { prop: "ball" }), s("dizzy", 1300), s("hop", 900, { face: "veryHappy" })];
      }
      if (r < 0.55) {
        return [
          ...pickSteps(c, 0),
          s("kick", 1100, { prop: "ball", face: "mischievous" }),
          s("lookFar", 1300, { face: "surprised" }),
          withMotion(c[1], 160),
          ...pickSteps(c, 2, 3, 4),
        ];
      }
      return all();
    case "wokenUp":
      return r < 0.35 ? [...pickSteps(c, 0, 1, 2, 3), s("none", 1100, { face: "pout" }), ...pickSteps(c, 5, 6, 7)] : all();
    case "phew":
      return r < 0.4 ? [...pickSteps(c, 0, 1), s("shake", 900, { face: "happy" })] : all();
    case "patrol":
      return r < 0.4 ? pickSteps(c, 0, 3, 4, 5) : all();
    case "wander":
      return r > 0.75
        ? [...pickSteps(c, 0), withMotion(c[1], 70), s("none", 900, { look: L(-0.6, 0), face: "thinking" }), s("walk", 1500, { motion: { dx: -90 } }), ...pickSteps(c, 2, 3)]
        : all();
    default:
      return all();
  }
}

const slowActs = new Set<Activity>(["none", "read", "study", "doodle", "nap", "meditate"]);
const mirrorMoves = new Set(["wander", "trip", "sneak", "moonwalk", "ball", "zoomies"]);
const mirrorLooks = new Set(["wander", "sneak", "kick"]);

/** A concrete, varied run of a story: variants, timing, faces, flourishes and the steps that close it. */
export function expandStory(story: Story, random: Random, heading?: -1 | 1): Story {
  const r = random();
  const steps = variant(story, r, random);
  const coin = random();
  const d = heading ?? (coin < 0.5 ? -1 : 1);
  for (const step of steps) {
    const factor = slowActs.has(step.act) ? 0.75 + random() * 0.6 : 0.94 + random() * 0.12;
    if (step.motion) {
      step.motion = { ...step.motion };
      if (story.id === "climb") step.motion.atEdge = true;
      if (mirrorMoves.has(story.id) && step.motion.dx !== 0) step.motion.dx *= d * (0.8 + random() * 0.4);
    }
    if (step.look && mirrorLooks.has(story.id)) step.look = { x: step.look.x * d, y: step.look.y };
    step.ms = Math.round(step.ms * factor);
  }
  if (story.id !== "improv") varyStory(steps, story, random);
  const last = steps[steps.length - 1];
  const closing: StoryStep[] = [];
  if (last?.prop) closing.push(s("putAway", 900, { prop: last.prop, ...(last.pose ? { pose: last.pose } : {}) }));
  if (last?.pose === "sit") closing.push(s("standUp", 800));
  closing.push(...(story.outro ?? []).map(copyStep));
  closing.push(s("none", 650, { pose: "stand", facing: "front", face: "neutral" }));
  const { outro: _outro, ...rest } = story;
  return { ...rest, steps: [...steps, ...closing] };
}

export function expandById(id: string, random: Random, heading?: -1 | 1): Story | undefined {
  const story = byId.get(id);
  return story ? expandStory(story, random, heading) : undefined;
}

const variableActs = new Set<Activity>(["none", "look", "stretch", "fidget", "inspect", "nod", "wave", "proud", "hop", "scratch", "sway", "tapFoot"]);
const faceVariants: Partial<Record<Expression, readonly Expression[]>> = {
  happy: ["happy", "content", "veryHappy", "mischievous"],
  curious: ["curious", "thinking", "surprised", "mischievous"],
  neutral: ["neutral", "content", "calm", "curious"],
  content: ["content", "calm", "happy"],
  calm: ["calm", "content", "happy"],
  thinking: ["thinking", "curious"],
  mischievous: ["mischievous", "happy", "wink"],
  innocent: ["innocent", "wink", "happy"],
};

/** Face variations, an opening glance and a closing flourish, applied in place. */
export function varyStory(steps: StoryStep[], story: Story, random: Random): void {
  for (const step of steps) {
    if (!variableActs.has(step.act)) continue;
    const face = step.face ?? activityFaceOf(step.act);
    const variants = face ? faceVariants[face] : undefined;
    if (variants && random() < 0.35) step.face = pick(variants, random);
  }
  const settled = steps.every((step) => !step.motion && !step.prop && step.pose !== "sit");
  if (settled && steps.length <= 3 && steps[0] && steps[0].act !== "none" && random() < 0.3) {
    const ms = jitter(650, random);
    const sign = random() < 0.5 ? -1 : 1;
    const x = sign * (0.4 + random() * 0.4);
    const y = random() * 0.6 - 0.4;
    steps.unshift(s("none", ms, { look: { x, y }, face: pick(["curious", "thinking", "neutral"] as const, random) }));
  }
  const last = steps[steps.length - 1];
  if (last && !last.prop && last.pose !== "sit" && random() < (story.calm ? 0.25 : 0.3)) {
    const used = new Set(steps.map((step) => step.act));
    const list = (story.calm ? (["nod", "wink", "shake", "scratch"] as const) : (["wink", "hop", "innocent", "nod", "shake", "hiccup"] as const)).filter((a) => !used.has(a));
    if (list.length > 0) {
      const act = pick(list, random);
      steps.push(s(act, Math.round(activityMs[act] * (0.8 + random() * 0.3))));
    }
  }
}

/** A story made up on the spot: an opener, one or two middle acts and a closer. */
export function improvise(random: Random): StoryStep[] {
  const side = () => (random() < 0.5 ? -1 : 1) * (0.3 + random() * 0.5);
  const openers: Array<() => StoryStep> = [
    () => s("none", jitter(950, random), { look: { x: side(), y: random() * 0.8 - 0.5 }, face: pick(["curious", "thinking", "mischievous"] as const, random) }),
    () => s("lookFar", jitter(1700, random)),
    () => s("inspect", jitter(2100, random), { look: { x: side() * 0.4, y: 0.7 } }),
    () => s("scratch", jitter(1600, random)),
  ];
  const steps = [pick(openers, random)()];
  const used = new Set<Activity>([steps[0].act]);
  const middles: Activity[] = ["kick", "hop", "tapFoot", "sway", "shake", "fidget", "balance", "knock", "punch", "flex", "hiccup", "squat", "wave", "spin", "stretch"];
  const middleMs: Partial<Record<Activity, number>> = { tapFoot: 1800, sway: 2400, punch: 1400, squat: 1600, balance: 2600, knock: 1500 };
  const count = random() < 0.45 ? 2 : 1;
  for (let i = 0; i < count; i++) {
    const act = pick(middles.filter((a) => !used.has(a)), random);
    used.add(act);
    const step = s(act, jitter(middleMs[act] ?? activityMs[act], random));
    if (random() < 0.3) step.face = pick(["happy", "mischievous"] as const, random);
    steps.push(step);
  }
  const closers: Array<[Activity, () => StoryStep]> = [
    ["innocent", () => s("innocent", jitter(1300, random))],
    ["proud", () => s("proud", jitter(1000, random))],
    ["wink", () => s("wink", jitter(1100, random))],
    ["nod", () => s("nod", jitter(900, random))],
    ["love", () => s("love", jitter(1400, random))],
    ["none", () => s("none", jitter(800, random), { face: pick(["happy", "content", "mischievous"] as const, random) })],
  ];
  steps.push(pick(closers.filter(([act]) => !used.has(act)), random)[1]());
  return steps;
}

/** The desk loop of a focus session; played as it is, without closing steps. */
export function focusWorkStory(random: Random): Story {
  const T = () => Math.round(3000 + random() * 2500);
  const N = () => Math.round(1500 + random() * 1500);
  return {
    id: "focusWork",
    calm: true,
    steps: [s("type", T(), desk), s("none", N(), { ...desk, look: L(0.2, -0.1) }), s("type", T(), desk), s("none", N(), desk)],
  };
}

/** The catch story aimed at the cursor, offset {x, y} px from the robot's head, with a random ending. */
export function catchStory(offset: { x: number; y: number }, roam: boolean, random: Random): Story {
  const look = { x: clamp(offset.x / 100, -1, 1), y: clamp(offset.y / 100, -1, 1) };
  const endings: StoryStep[][] = [
    [s("miss", 1400)],
    [s("trip", 900), s("brushOff", 1200)],
    [s("spin", 1200, { face: "veryHappy" }), s("dizzy", 1300)],
  ];
  const ending = endings[Math.min(2, Math.floor(random() * 3))];
  const base = byId.get("catch")!;
  const steps = base.steps.flatMap((step) => (step.act === "miss" ? ending : [step])).map((step) => {
    const next = copyStep(step);
    if (next.chase) next.look = { ...look };
    if (!roam) delete next.motion;
    return next;
  });
  return expandStory({ ...base, steps }, random);
}
