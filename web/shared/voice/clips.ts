// Nilo's voice clips with their syllable timing (for the mouth), the families
// that alternate two takes, and the clip for each moment.
export type Syllable = { at: number; ms: number };
export type ClipInfo = { ms: number; syllables: readonly Syllable[] };

const s = (...pairs: number[]): Syllable[] => pairs.flatMap((v, i) => (i % 2 === 0 ? [{ at: v, ms: pairs[i + 1] }] : []));

export const voiceClips = {
  hello: { ms: 2900, syllables: s(40, 1090, 1490, 1270) },
  hello2: { ms: 2660, syllables: s(50, 1030, 1340, 1180) },
  care: { ms: 2430, syllables: s(50, 860, 1480, 760) },
  care2: { ms: 2510, syllables: s(50, 950, 1460, 920) },
  curious: { ms: 2050, syllables: s(40, 560, 1250, 670) },
  curious2: { ms: 1990, syllables: s(50, 580, 1200, 670) },
  happy: { ms: 2640, syllables: s(70, 320, 450, 480, 1210, 420, 1710, 750) },
  happy2: { ms: 2590, syllables: s(30, 260, 350, 430, 1190, 1270) },
  sleepy: { ms: 2890, syllables: s(50, 1060, 1540, 1180) },
  sleepy2: { ms: 3160, syllables: s(40, 1190, 1720, 1300) },
  love: { ms: 2970, syllables: s(40, 980, 1500, 280, 1880, 980) },
  love2: { ms: 2700, syllables: s(60, 890, 1510, 190, 1790, 790) },
  surprised: { ms: 2210, syllables: s(30, 440, 800, 160, 1150, 930) },
  surprised2: { ms: 2110, syllables: s(50, 480, 890, 130, 1100, 860) },
} as const satisfies Record<string, ClipInfo>;

export type VoiceClip = keyof typeof voiceClips;

export const clipFamilies = {
  hello: ["hello", "hello2"],
  care: ["care", "care2"],
  curious: ["curious", "curious2"],
  happy: ["happy", "happy2"],
  sleepy: ["sleepy", "sleepy2"],
  love: ["love", "love2"],
  surprised: ["surprised", "surprised2"],
} as const satisfies Record<string, readonly [VoiceClip, VoiceClip]>;

export type ClipFamily = keyof typeof clipFamilies;
/** A clip, or a family whose two takes alternate. */
export type VoiceName = VoiceClip | `family:${ClipFamily}`;

export const family = (name: ClipFamily): VoiceName => `family:${name}`;

export const momentClips = {
  reminder: "hello",
  reminders: "hello2",
  move: "happy",
  eyes: "sleepy",
  water: "love",
  stretch: "care",
  break: "sleepy2",
  checkIn: "care2",
  cheer: "happy2",
  news: "love2",
} as const satisfies Record<string, VoiceClip>;

export function isVoiceClip(name: string): name is VoiceClip {
  return Object.prototype.hasOwnProperty.call(voiceClips, name);
}

export function clipDurationMs(clip: string): number {
  return isVoiceClip(clip) ? voiceClips[clip].ms : 0;
}

/** The clip for a set of break kinds: the kind's own clip, or the check-in clip for several. */
export function breakClip(kinds: readonly string[]): VoiceClip {
  if (kinds.length === 1 && Object.prototype.hasOwnProperty.call(momentClips, kinds[0])) {
    return momentClips[kinds[0] as keyof typeof momentClips];
  }
  return momentClips.checkIn;
}

/** How far the mouth is open (0..1) at `now` for a clip that started at `startedAt`. */
export function mouthOpening(playback: { clip: string; startedAt: number } | null | undefined, now: number): number {
  if (!playback || !isVoiceClip(playback.clip)) return 0;
  const elapsed = now - playback.startedAt;
  for (const { at, ms } of voiceClips[playback.clip].syllables) {
    if (elapsed >= at && elapsed < at + ms) return Math.pow(Math.sin(Math.PI * ((elapsed - at) / ms)), 0.8);
  }
  return 0;
}
