// The few activity lengths and default faces the page needs while it shows the
// flat stand-in robot. They match the robot drawing's own tables, which take
// their place when the drawing joins the page.
const lengths: Readonly<Record<string, number>> = {
  none: 0, wave: 2000, nod: 900, stretch: 2600, drink: 2800, lookFar: 3000, attend: 1800,
  celebrate: 1600, type: 2400, squat: 3000, offer: 1600, walk: 0, dangle: 0, study: 14000, read: 10000,
};
const faces: Readonly<Record<string, string>> = {
  wave: "happy", nod: "happy", stretch: "happy", offer: "happy", drink: "calm", celebrate: "veryHappy",
  type: "focused", study: "focused", read: "content", attend: "neutral", squat: "determined", dangle: "curious",
};

/** An activity's default length in ms; 0 holds it until something replaces it. */
export function activityDuration(name: string): number {
  return lengths[name] ?? 0;
}

/** The face an activity shows by default, if it has one. */
export function activityFace(name: string): string | undefined {
  return faces[name];
}
