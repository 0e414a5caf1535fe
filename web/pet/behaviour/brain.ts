// The idle brain: a small model of Nilo's drives (energy, curiosity,
// playfulness), a mood that turns every few minutes, cooldowns, family gaps
// and follow-ups. It weights the catalogue so the robot has bouts of activity
// and quiet spells instead of a uniform shuffle. Times are ms of the page's
// monotonic clock.
import type { Chattiness } from "../../shared";
import { catalogue, expandStory, focusWorkStory, type Random, type Story } from "./stories";

export type Mood = "bouncy" | "curious" | "cheeky" | "mellow";

export type IdleBrain = {
  recent: string[];
  last: Map<string, number>;
  families: Map<string, number>;
  ready: Map<string, number>;
  energy: number;
  curiosity: number;
  playfulness: number;
  nextAdventure: number;
  updated: number;
  bout: number;
  heading: -1 | 1;
  mood: Mood;
  moodUntil: number;
};

export type IdleContext = { roam: boolean; resting: boolean; focus: boolean; chattiness: Chattiness; hour: number };

export function createBrain(now: number): IdleBrain {
  return {
    recent: [],
    last: new Map(),
    families: new Map(),
    ready: new Map(),
    energy: 0.85,
    curiosity: 0.7,
    playfulness: 0.8,
    nextAdventure: now,
    updated: now,
    bout: 0,
    heading: 1,
    mood: "curious",
    moodUntil: now + 150_000,
  };
}

type Trait = { family: string; weight: number; cooldown: number; effort: number; moment?: true };
const traitRow = (family: string, weight: number, cooldown: number, effort: number, moment?: "moment"): Trait => ({
  family,
  weight,
  cooldown,
  effort,
  ...(moment ? { moment: true as const } : {}),
});

/** Story traits; the reaction and break stories have none and never change the brain. */
export const traits: Readonly<Record<string, Trait>> = {
  observe: traitRow("observe", 6, 30, 0, "moment"),
  inspect: traitRow("observe", 10, 65, 0.01, "moment"),
  fidget: traitRow("stretch", 10, 55, 0.01, "moment"),
  balance: traitRow("play", 8, 90, 0.03, "moment"),
  rest: traitRow("rest", 2, 180, -0.12),
  study: traitRow("work", 1.2, 300, 0.03),
  sleepyStudy: traitRow("work", 0.4, 600, -0.04),
  book: traitRow("read", 2, 240, 0.02),
  sip: traitRow("drink", 7, 180, -0.03),
  stretch: traitRow("stretch", 7, 100, 0.03, "moment"),
  nap: traitRow("rest", 0.5, 600, -0.25),
  wander: traitRow("travel", 16, 70, 0.09),
  stroll: traitRow("travel", 0, 300, 0.22),
  sneak: traitRow("travel", 14, 110, 0.1),
  trip: traitRow("travel", 1, 600, 0.12),
  climb: traitRow("play", 0, 900, 0.3),
  dance: traitRow("dance", 3, 900, 0.2),
  victory: traitRow("dance", 0, 900, 0.12),
  plane: traitRow("play", 12, 150, 0.1),
  bubbles: traitRow("play", 12, 120, 0.12),
  draw: traitRow("play", 3.5, 300, 0.04),
  blocks: traitRow("play", 2, 480, 0.12),
  hero: traitRow("play", 1, 600, 0.18),
  peekaboo: traitRow("social", 5, 180, 0.08),
  hideSeek: traitRow("social", 6, 180, 0.06),
  attention: traitRow("social", 2, 420, 0.04),
  catch: traitRow("play", 0, 150, 0.1),
  scratch: traitRow("observe", 7, 80, 0, "moment"),
  kick: traitRow("play", 8, 75, 0.03, "moment"),
  hum: traitRow("dance", 7, 120, 0.01, "moment"),
  shake: traitRow("stretch", 4, 90, 0, "moment"),
  hop: traitRow("play", 6, 100, 0.05, "moment"),
  zoomies: traitRow("travel", 4, 420, 0.25),
  peekEdge: traitRow("travel", 7, 200, 0.1),
  improv: traitRow("play", 14, 35, 0.03, "moment"),
  sneeze: traitRow("silly", 3, 300, 0, "moment"),
  hiccup: traitRow("silly", 2.5, 400, 0, "moment"),
  knock: traitRow("social", 4, 240, 0.03),
  moonwalk: traitRow("travel", 5, 300, 0.12),
  workout: traitRow("stretch", 4, 300, 0.2),
  airGuitar: traitRow("play", 5, 300, 0.12),
  boxing: traitRow("play", 4, 300, 0.18),
  meditate: traitRow("rest", 2, 400, -0.1),
  butterfly: traitRow("play", 6, 240, 0.06),
  ball: traitRow("play", 7, 300, 0.14),
  patrol: traitRow("travel", 0, 480, 0.22),
};

export const moodStories: Readonly<Record<Mood, readonly string[]>> = {
  bouncy: ["hop", "zoomies", "airGuitar", "workout", "boxing", "dance", "bubbles", "hum", "improv", "ball"],
  curious: ["wander", "peekEdge", "inspect", "scratch", "butterfly", "observe", "knock", "book", "improv", "patrol"],
  cheeky: ["sneak", "kick", "moonwalk", "peekaboo", "hideSeek", "plane", "improv", "balance", "ball"],
  mellow: ["hum", "meditate", "sip", "stretch", "draw", "rest", "observe", "butterfly"],
};

export const followUps: Readonly<Record<string, readonly string[]>> = {
  wander: ["inspect", "kick", "scratch", "observe"],
  peekEdge: ["hop", "sneak", "kick"],
  sneak: ["hideSeek", "peekaboo", "hop"],
  plane: ["wander", "hop"],
  bubbles: ["hop", "hum"],
  sneeze: ["shake", "scratch"],
  hiccup: ["sip", "shake"],
  workout: ["sip", "rest", "stretch"],
  boxing: ["sip", "shake"],
  airGuitar: ["hop", "hum"],
  moonwalk: ["hop", "improv"],
  butterfly: ["wander", "hop"],
  meditate: ["stretch", "shake"],
  knock: ["improv", "hop"],
  climb: ["shake", "rest", "sip"],
  zoomies: ["rest", "sip", "stretch"],
  dance: ["stretch", "sip"],
  nap: ["shake", "stretch"],
  rest: ["shake", "stretch"],
  book: ["stretch", "scratch"],
  study: ["stretch", "scratch"],
  draw: ["hop", "hum"],
  trip: ["shake", "scratch"],
  ball: ["sip", "hop", "shake"],
  patrol: ["sip", "rest", "observe"],
};

const FOLLOW_UP_MS = 60_000;
const familyGap: Readonly<Record<string, number>> = { dance: 900_000, play: 25_000, social: 25_000, travel: 20_000 };
const mellow = new Set(moodStories.mellow);
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

const recover = (value: number, brain: IdleBrain, now: number, tau: number) =>
  1 - (1 - value) * Math.exp(-Math.max(0, now - brain.updated) / 1000 / tau);

export const energyAt = (brain: IdleBrain, now: number) => recover(brain.energy, brain, now, 240);
export const curiosityAt = (brain: IdleBrain, now: number) => recover(brain.curiosity, brain, now, 110);
export const playfulnessAt = (brain: IdleBrain, now: number) => recover(brain.playfulness, brain, now, 150);

/** Records that a story started; stories without traits leave the brain as it was. */
export function noteStoryStarted(brain: IdleBrain, id: string, now: number, random: Random): void {
  const trait = traits[id];
  if (!trait) return;
  const curious = trait.family === "travel" || trait.family === "observe";
  const playful = trait.family === "play" || trait.family === "social" || trait.family === "dance";
  brain.curiosity = Math.max(0, curiosityAt(brain, now) - (curious ? 0.4 : 0));
  brain.playfulness = Math.max(0, playfulnessAt(brain, now) - (playful ? 0.45 : 0));
  brain.energy = clamp(energyAt(brain, now) - trait.effort, 0.15, 1);
  brain.updated = now;
  brain.last.set(id, now);
  if (!trait.moment) {
    brain.families.set(trait.family, now);
    if (trait.effort >= 0.2) brain.bout = 0;
    else if (brain.bout > 0) brain.bout -= 1;
    else brain.bout = Math.round(random() * (1 + 2 * brain.energy * Math.max(brain.playfulness, brain.curiosity)));
    brain.nextAdventure = brain.bout > 0 ? now : now + 22_000 + random() * 23_000;
  }
  if (trait.family === "travel" && random() < 0.3) brain.heading = brain.heading === 1 ? -1 : 1;
  if (now >= brain.moodUntil) {
    const others = (["bouncy", "curious", "cheeky", "mellow"] as const).filter((m) => m !== brain.mood);
    const weights = others.map((m) => (m === "mellow" ? 0.5 + (1 - brain.energy) * 3 : m === "bouncy" ? 0.4 + brain.energy : 1));
    let u = random() * weights.reduce((a, b) => a + b, 0);
    let mood: Mood = others[others.length - 1];
    for (let i = 0; i < others.length; i++) {
      u -= weights[i];
      if (u < 0) {
        mood = others[i];
        break;
      }
    }
    brain.mood = mood;
    brain.moodUntil = now + 180_000 + random() * 300_000;
  }
  brain.ready.set(id, now + trait.cooldown * 1000 * (0.85 + random() * 0.5));
  brain.recent = [...brain.recent.slice(-5), id];
}

/** The candidates with their weights, in catalogue order. */
export function storyWeights(brain: IdleBrain, context: IdleContext, now: number): Array<[string, number]> {
  const E = energyAt(brain, now);
  const C = curiosityAt(brain, now);
  const P = playfulnessAt(brain, now);
  const prev = brain.recent[brain.recent.length - 1];
  const prevFamily = prev !== undefined ? traits[prev]?.family : undefined;
  const prevAt = prev !== undefined ? brain.last.get(prev) : undefined;
  const follow = prev !== undefined && prevAt !== undefined && now - prevAt < FOLLOW_UP_MS ? (followUps[prev] ?? []) : [];
  const out: Array<[string, number]> = [];
  for (const story of catalogue) {
    const trait = traits[story.id];
    if (!trait || trait.weight === 0) continue;
    if (story.roaming && !context.roam) continue;
    if (!trait.moment && now < brain.nextAdventure) continue;
    if (brain.recent.includes(story.id)) continue;
    if (prevFamily !== undefined && trait.family === prevFamily) continue;
    if (now < (brain.ready.get(story.id) ?? -Infinity)) continue;
    const familyAt = brain.families.get(trait.family);
    const sinceFamily = familyAt === undefined ? Infinity : now - familyAt;
    if (!trait.moment && sinceFamily < (familyGap[trait.family] ?? 0)) continue;

    let w = trait.weight;
    if (trait.effort >= 0.1) w *= E * E;
    if (trait.family === "rest") w *= 0.3 + (1 - E) * 2;
    if (trait.family === "travel") w *= 1 + Math.min(1.5, sinceFamily / 600_000);
    if (trait.family === "travel" || trait.family === "observe") w *= 0.5 + C * 2;
    if (trait.family === "play" || trait.family === "social") w *= 0.4 + P * 2;
    if (trait.family === "work" || trait.family === "read" || trait.family === "rest") w *= 0.2 + (1 - E) * 1.2;
    if (context.resting && mellow.has(story.id)) w *= 1.4;
    if (context.chattiness === "quiet" && !story.calm) w *= 0.4;
    if (follow.includes(story.id)) w *= 4;
    if (moodStories[brain.mood].includes(story.id)) w *= 2.2;
    if (context.hour < 11 && (story.id === "stretch" || story.id === "workout" || story.id === "shake")) w *= 1.6;
    if (context.hour >= 13 && context.hour < 16 && (trait.family === "rest" || story.id === "hum")) w *= 1.6;
    if (context.hour >= 13 && context.hour < 16 && trait.effort >= 0.18) w *= 0.7;
    if (context.hour >= 19 && mellow.has(story.id)) w *= 1.4;
    out.push([story.id, w]);
  }
  return out;
}

/** The next idle story, expanded, or null when nothing may play now. */
export function pickStory(brain: IdleBrain, context: IdleContext, now: number, random: Random): Story | null {
  if (context.focus) return focusWorkStory(random);
  const candidates = storyWeights(brain, context, now);
  if (candidates.length === 0) return null;
  let u = random() * candidates.reduce((sum, [, w]) => sum + w, 0);
  let winner = candidates[candidates.length - 1][0];
  for (const [id, w] of candidates) {
    u -= w;
    if (u < 0) {
      winner = id;
      break;
    }
  }
  return expandStory(catalogue.find((story) => story.id === winner)!, random, brain.heading);
}

/** The base pause between idle stories: mostly 3.5 to 9.5 s, sometimes 11 to 18 s. */
export function idleGap(random: Random): number {
  const r = random();
  return r < 0.85 ? 3500 + (r / 0.85) ** 1.4 * 6000 : 11_000 + ((r - 0.85) / 0.15) * 7000;
}

export function idleDelay(brain: IdleBrain, context: IdleContext, now: number, random: Random): number {
  const base = brain.bout > 0 && !context.focus ? 1500 + random() * 2500 : idleGap(random);
  const f = context.focus ? 2.5 : 1;
  const c = context.chattiness === "quiet" ? 1.6 : context.chattiness === "chatty" ? 0.8 : 1;
  return Math.round(base * f * c * (1 + (1 - energyAt(brain, now)) * 0.7));
}
