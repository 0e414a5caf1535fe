import { bench, describe } from "vitest";
import { createBrain, idleDelay, noteStoryStarted, pickStory, type IdleContext } from "./brain";
import { catalogue, expandStory } from "./stories";
import { seeded } from "./testRandom";

// The idle loop picks and expands one story per pause on the page's only
// thread; a choice has to stay far below a frame (goal: under 0.5 ms).
const context: IdleContext = { roam: true, resting: false, focus: false, chattiness: "normal", hour: 14 };
const random = seeded(42);

// A brain that has been busy for a while: recent stories, cooldowns, families and a mood.
const brain = createBrain(0);
let now = 0;
for (let i = 0; i < 40; i++) {
  now += idleDelay(brain, context, now, random);
  const story = pickStory(brain, context, now, random);
  if (story) noteStoryStarted(brain, story.id, now, random);
  now += 8000;
}
const longest = catalogue.find((s) => s.id === "catch")!;

describe("idle story choice", () => {
  bench("pickStory (weights every candidate, expands the winner)", () => {
    pickStory(brain, context, now + 60_000, random);
  });
  bench("expandStory of the longest catalogue story", () => {
    expandStory(longest, random);
  });
});
