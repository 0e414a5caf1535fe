// The pet window's state and messages, its window commands and the robot profile.
import type { NudgeKind } from "./breaks";
import type { Reminder } from "./reminders";
import type { DaySummary } from "./work";

/** What the pet window shows of the user's situation (`pet_state`, `pet_ready`, "pet://state"). */
export type PetState = {
  meeting: boolean;
  dnd: boolean;
  focus: { endsAtMs: number; minutes: number } | null;
  held: number;
  resting: boolean;
  lowMotion: boolean;
  away: boolean;
  nudgesPausedUntilMs: number | null;
};

/** The pet state before the native side has told anything. */
export const startPetState: Readonly<PetState> = {
  meeting: false,
  dnd: false,
  focus: null,
  held: 0,
  resting: false,
  lowMotion: false,
  away: false,
  nudgesPausedUntilMs: null,
};

export type ReminderReason = "due" | "catchUp" | "afterBusy";

/** The work task a finished focus session was on. */
export type FocusTaskRef = { id: string; version: number };

/** One bubble for the pet window ("pet://message"). */
export type PetMessage =
  | { type: "reminders"; items: Reminder[]; reason: ReminderReason }
  | { type: "nudge"; kinds: NudgeKind[] }
  | { type: "nudgePreview"; kind: NudgeKind }
  | { type: "lessOften"; kind: NudgeKind }
  | { type: "focusDone"; minutes: number; kinds: NudgeKind[]; task: FocusTaskRef | null }
  | { type: "welcomeBack"; breakMinutes: number | null }
  | { type: "milestone"; days: number }
  | { type: "afterCall"; kinds: NudgeKind[] }
  | { type: "dayStart"; count: number; open: number; firstAt: string | null; tasks: number }
  | { type: "dayEnd"; summary: DaySummary; tasks: number; again: boolean }
  | { type: "update"; version: string };

export type LessOftenMessage = Extract<PetMessage, { type: "lessOften" }>;

/** A walk the pet window was asked for (`pet_walk`). */
export type PetWalk = { dx: number; ms: number };

/** Where the pointer is over the robot, or null when it is not there to be followed (`pet_cursor`). */
export type PetCursor = { x: number; y: number } | null;

/** How far the robot may move from where it stands (`pet_bounds`). */
export type PetBounds = { left: number; right: number; maxLift: number; lift: number };

export type Personality = "buddy" | "coach" | "savage";
export type Chattiness = "quiet" | "normal" | "chatty";

export type Profile = {
  name: string | null;
  personality: Personality;
  chattiness: Chattiness;
  daysTogether: number;
  foundingFriend: boolean;
};

/** `profile_set` takes any of these; other keys are ignored. */
export type ProfilePatch = { name?: string | null; personality?: Personality; chattiness?: Chattiness };
