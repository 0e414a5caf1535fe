// The bubble record and the queue rules: which bubble waits, which replaces
// which, and which one is current while the user is in a meeting or quiet mode.
import type { NudgeKind, PetState, Reminder } from "../../shared";
import type { VoiceName } from "../../shared/voice";

export type BubbleAction = { label: string; primary?: boolean; onClick: () => void; sound?: string };
export type Countdown = { endsAt: number; seconds: number; onEnd: () => void };

export type Bubble = {
  key: number;
  /** Already translated; re-rendered in the current language when drawn. */
  text: string;
  face?: string;
  act?: string;
  hold?: { act?: string; prop?: string };
  voice?: VoiceName | null;
  sound?: "reminders" | "breaks" | "questions" | "news";
  actions?: BubbleAction[];
  onDismiss?: () => void;
  ttlMs?: number;
  onTimeout?: () => void;
  countdown?: Countdown;
  intro?: string;
  question?: string;
  unasked?: boolean;
  preview?: boolean;
  /** What the bubble is about, so that it can follow changes made elsewhere. */
  about?: BubbleAbout;
};

export type BubbleAbout =
  | { kind: "reminders"; items: readonly Reminder[]; reason: string }
  | { kind: "focusDone"; minutes: number; kinds: readonly NudgeKind[]; task: { id: string; version: number } | null };

export type BubbleInput = Omit<Bubble, "key">;

export const queueBubble = (queue: readonly Bubble[], bubble: Bubble): Bubble[] => [...queue, bubble];

export const queueUnasked = (queue: readonly Bubble[], bubble: Bubble): Bubble[] => [...queue, { ...bubble, unasked: true }];

export const queuePreview = (queue: readonly Bubble[], bubble: Bubble): Bubble[] => [
  { ...bubble, preview: true },
  ...queue.filter((b) => !b.preview),
];

/** First in line; a short-lived bubble that was first gives way, a waiting one moves back. */
export function showNow(queue: readonly Bubble[], bubble: Bubble): Bubble[] {
  const [head, ...rest] = queue;
  if (head && head.ttlMs !== undefined) return [bubble, ...rest];
  return [bubble, ...queue];
}

export const dropBubble = (queue: readonly Bubble[], key: number): Bubble[] => queue.filter((b) => b.key !== key);

/** In a meeting or quiet mode only the user's own bubbles and previews show; the scheduler's wait. */
export function currentBubble(queue: readonly Bubble[], pet: Pick<PetState, "meeting" | "dnd">): Bubble | null {
  if (pet.meeting || pet.dnd) return queue.find((b) => !b.unasked || b.preview) ?? null;
  return queue[0] ?? null;
}

/** Puts new content under a queued bubble's key (so it is not spoken or introduced again), or drops it for null. */
export function replaceBubble(queue: readonly Bubble[], key: number, input: BubbleInput | null): Bubble[] {
  if (input === null) return dropBubble(queue, key);
  return queue.map((b) => (b.key === key ? { ...input, key, unasked: b.unasked, preview: b.preview } : b));
}
