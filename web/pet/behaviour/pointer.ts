// Nilo and the mouse: a click opens the quick menu, a double click pets it,
// stroking its head makes it sway, grabbing it drags the whole window and a
// drop gets a reaction that depends on the fall. A cursor that comes close
// after having been away may be pounced on.
import type { ClipFamily } from "../../shared/voice";
import type { Activity } from "../activities";
import { catchStory, expandById, pick, storyLength, type Random, type Story } from "./stories";
import type { Offset } from "./stage";

export type Zone = "head" | "belly";

/** The upper half of the robot element is its head; an element without height is all head. */
export function zoneAt(y: number, height: number): Zone {
  return height > 0 && y > height / 2 ? "belly" : "head";
}

export const petActs: Readonly<Record<Zone, readonly Activity[]>> = {
  head: ["love", "love", "nod", "shake"],
  belly: ["coverEyes", "hop", "spin", "wink"],
};

export function pickPetAct(zone: Zone, last: string, random: Random): Activity {
  const list = petActs[zone].filter((act) => act !== last);
  return pick(list, random);
}

// ---- strokes ----

export type Stroke = { x: number | null; dir: -1 | 0 | 1; run: number; turns: number[]; restUntil: number };

export const newStroke = (): Stroke => ({ x: null, dir: 0, run: 0, turns: [], restUntil: -Infinity });

const MIN_RUN = 12;
const TURN_MEMORY_MS = 1200;
const STROKE_REST_MS = 6000;

/** Follows the pointer over the robot; true when a stroke (three quick turns over the head) is recognised. */
export function strokeMove(s: Stroke, zone: Zone, x: number, now: number): boolean {
  if (zone !== "head") {
    s.x = null;
    s.dir = 0;
    s.run = 0;
    return false;
  }
  if (s.x === null) {
    s.x = x;
    return false;
  }
  const dx = x - s.x;
  s.x = x;
  if (dx === 0) return false;
  const dir = dx < 0 ? -1 : 1;
  if (s.dir === 0 || s.dir === dir) s.run += Math.abs(dx);
  else {
    if (s.run >= MIN_RUN) s.turns.push(now);
    s.run = Math.abs(dx);
  }
  s.dir = dir;
  s.turns = s.turns.filter((at) => now - at <= TURN_MEMORY_MS);
  if (now < s.restUntil || s.turns.length < 3) return false;
  s.dir = 0;
  s.run = 0;
  s.turns = [];
  s.restUntil = now + STROKE_REST_MS;
  return true;
}

// ---- the cursor watch ----

export type CursorWatch = { away: boolean; readyAt: number };

export const APPROACH_PX = 240;

/** Whether the cursor has just come close after having been away. */
export function cursorApproach(watch: CursorWatch, offset: Offset | null, now: number): boolean {
  const distance = offset ? Math.hypot(offset.x, offset.y) : Infinity;
  if (distance > APPROACH_PX) {
    watch.away = true;
    return false;
  }
  if (distance < 30 || !watch.away || now < watch.readyAt) return false;
  watch.away = false;
  return true;
}

// ---- drops ----

export type DropReaction = { story: "crash" | "crashAgain" | "wokenUp" | "phew"; voice: ClipFamily | null } | { act: "land" };

export const CRASH_PX = 250;
export const PHEW_PX = 110;
export const CRASH_MEMORY_MS = 180_000;

export function dropReaction(drop: number, at: { canReact: boolean; sleepy: boolean; now: number; lastCrashAt: number }): DropReaction {
  if (!at.canReact) return { act: "land" };
  if (drop >= CRASH_PX) return { story: at.now - at.lastCrashAt < CRASH_MEMORY_MS ? "crashAgain" : "crash", voice: "surprised" };
  if (at.sleepy) return { story: "wokenUp", voice: "sleepy" };
  if (drop >= PHEW_PX) return { story: "phew", voice: "surprised" };
  return { act: "land" };
}

// ---- the robot element ----

export type PointerDeps = {
  now: () => number;
  random: Random;
  onboarding: () => boolean;
  canReact: () => boolean;
  /** The robot sleeps, or the running story step naps or dozes. */
  sleepy: () => boolean;
  roam: () => boolean;
  toggleMenu: () => void;
  closeMenu: () => void;
  /** Escape: the menu closes and the one-shot activity ends. */
  escape: () => void;
  playActivity: (act: string, ms?: number, settle?: boolean) => void;
  cancelStory: (settle: boolean) => unknown;
  playStory: (story: Story) => void;
  speak: (moment: "touch" | "drops", family: ClipFamily) => void;
  startDrag: () => Promise<void>;
  settle: () => Promise<number>;
  setWokeUp: () => void;
  setFallingAwake: (on: boolean) => void;
  /** The drag is over, however it ended: the press that picked the robot up took the keyboard, which goes back. */
  dragOver: () => void;
};

export const CLICK_MS = 250;
const DRAG_PX = 4;

export class PetPointer {
  press: Offset | null = null;
  dragged = false;
  lastPetAct = "none";
  stroke = newStroke();
  lastCrashAt = -Infinity;
  watch: CursorWatch = { away: true, readyAt: 0 };
  private clickTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly deps: PointerDeps) {}

  private cancelClick() {
    clearTimeout(this.clickTimer);
    this.clickTimer = undefined;
  }

  down(button: number, screen: Offset): void {
    if (button !== 0) return;
    this.press = { ...screen };
    this.dragged = false;
  }

  /** A pointer move over the robot; buttons as the pointer event gives them. Answers the drag when one starts. */
  move(screen: Offset, buttons: number, zone: Zone): Promise<void> | null {
    if (this.press && buttons & 1) {
      if (Math.hypot(screen.x - this.press.x, screen.y - this.press.y) > DRAG_PX) return this.drag();
      return null;
    }
    if (buttons === 0 && strokeMove(this.stroke, zone, screen.x, this.deps.now()) && this.deps.canReact()) {
      this.deps.playActivity("sway");
    }
    return null;
  }

  up(): void {
    this.press = null;
  }

  leave(): void {
    this.press = null;
    this.stroke.x = null;
    this.stroke.dir = 0;
    this.stroke.run = 0;
  }

  /** detail: the click count of the event (2 for the second click of a double click). */
  click(detail: number): void {
    if (this.dragged || detail >= 2 || this.deps.onboarding()) return;
    this.cancelClick();
    this.clickTimer = setTimeout(() => {
      this.clickTimer = undefined;
      this.deps.toggleMenu();
    }, CLICK_MS);
  }

  doubleClick(zone: Zone): void {
    this.cancelClick();
    this.deps.closeMenu();
    const act = pickPetAct(zone, this.lastPetAct, this.deps.random);
    this.lastPetAct = act;
    this.deps.playActivity(act);
    this.deps.speak("touch", zone === "head" ? "love" : "happy");
  }

  /** Answers whether the key was handled. */
  key(key: string): boolean {
    if (key === "Enter" || key === " ") {
      this.deps.toggleMenu();
      return true;
    }
    if (key === "Escape") {
      this.deps.escape();
      return true;
    }
    return false;
  }

  /** The robot is picked up: it dangles while the window follows the pointer, then drops to the floor. */
  async drag(): Promise<void> {
    const d = this.deps;
    this.press = null;
    this.dragged = true;
    this.cancelClick();
    const sleepy = d.sleepy();
    if (sleepy) {
      d.setWokeUp();
      d.setFallingAwake(true);
    }
    try {
      d.playActivity("dangle", 0, false);
      d.cancelStory(false);
      await d.startDrag();
      const answer = await d.settle();
      const drop = typeof answer === "number" && Number.isFinite(answer) ? answer : 0;
      d.setFallingAwake(false);
      const now = d.now();
      const reaction = dropReaction(drop, { canReact: d.canReact(), sleepy, now, lastCrashAt: this.lastCrashAt });
      if ("act" in reaction) {
        d.playActivity("land");
        return;
      }
      if (reaction.story === "crash" || reaction.story === "crashAgain") this.lastCrashAt = now;
      if (reaction.voice) d.speak("drops", reaction.voice);
      const story = expandById(reaction.story, d.random);
      if (story) d.playStory(story);
    } catch {
      d.setFallingAwake(false);
      d.playActivity("land");
    } finally {
      d.dragOver();
    }
  }

  /** Tests a cursor offset; on an approach the catch story starts. Answers whether it did. */
  watchCursor(offset: Offset | null): boolean {
    const now = this.deps.now();
    if (!cursorApproach(this.watch, offset, now)) return false;
    const story = catchStory(offset!, this.deps.roam(), this.deps.random);
    this.watch.readyAt = now + storyLength(story) + 1500;
    this.deps.playStory(story);
    return true;
  }

  /** The cursor left (the page, or the reach of the chase). */
  cursorAway(): void {
    this.watch.away = true;
  }

  dispose(): void {
    this.cancelClick();
  }
}
