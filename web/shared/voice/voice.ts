// Playing Nilo's voice and the interface tones. Inside the desktop application
// the native side plays both (it mixes them into its one sound output); in the
// browser preview the page plays its own copies.
import { api, isDesktop } from "../api";
import { englishKeyOf } from "../i18n";
import type { PetState } from "../records";
import { clipFamilies, isVoiceClip, momentClips, type ClipFamily, type VoiceClip, type VoiceName } from "./clips";
import toneTable from "./tones.json";

export type VoiceKind = "message" | "reaction" | "preview";
export type Playback = { clip: VoiceClip; startedAt: number };
export type Note = { hz: number; at: number; ms: number; gain: number };

export const uiTones: Readonly<Record<string, readonly Note[]>> = toneTable;
export type ToneName = "tap" | "open" | "send" | "done" | "snooze" | "skip" | "undo";

const REACTION_GAP_MS = 2500;

/** Clock and players the voice uses; tests put their own in place. */
export type VoiceDeps = {
  now: () => number;
  desktop: () => boolean;
  voicePlay: (clip: VoiceClip, kind: VoiceKind) => Promise<boolean>;
  voiceStop: () => Promise<unknown>;
  /** Plays the page's own copy of a clip at volume 0..1; resolves once it started. */
  playCopy: (clip: VoiceClip, volume: number) => Promise<void>;
  pauseCopy: () => void;
};

let audio: HTMLAudioElement | null = null;

// The preview's own copies of the clips: Ogg Opus files that the build writes
// from the same generator as the native clips (web/art/voice.mjs) into
// public/voice. A clip whose copy is missing fails to start, as a browser
// refusal does.
function copyUrl(clip: VoiceClip): string {
  return `${import.meta.env.BASE_URL}voice/${clip}.ogg`;
}

const browserDeps: VoiceDeps = {
  now: () => Date.now(),
  desktop: isDesktop,
  voicePlay: (clip, kind) => api.voicePlay(clip, kind),
  voiceStop: () => api.voiceStop(),
  playCopy: (clip, volume) => {
    audio?.pause();
    audio = new Audio(copyUrl(clip));
    audio.volume = volume;
    return audio.play();
  },
  pauseCopy: () => audio?.pause(),
};

let deps: VoiceDeps = browserDeps;
let generation = 0;
let chain: Promise<unknown> = Promise.resolve();
let lastStart = Number.NEGATIVE_INFINITY;
const familyTurns = new Map<ClipFamily, number>();

/** Puts other players in place (tests); with no argument the page's own come back. */
export function setVoiceDeps(next?: Partial<VoiceDeps>): void {
  deps = { ...browserDeps, ...next };
  generation = 0;
  chain = Promise.resolve();
  lastStart = Number.NEGATIVE_INFINITY;
  familyTurns.clear();
}

function resolveClip(name: VoiceName | string): { clip: VoiceClip; family: ClipFamily | null } | null {
  if (name.startsWith("family:")) {
    const fam = name.slice("family:".length) as ClipFamily;
    const takes = clipFamilies[fam];
    if (!takes) return null;
    return { clip: takes[(familyTurns.get(fam) ?? 0) % 2], family: fam };
  }
  return isVoiceClip(name) ? { clip: name, family: null } : null;
}

function started(clip: VoiceClip, family: ClipFamily | null): Playback {
  const at = deps.now();
  lastStart = at;
  if (family) familyTurns.set(family, (familyTurns.get(family) ?? 0) + 1);
  return { clip, startedAt: at };
}

/** Plays a clip or the next take of a family; null when refused, superseded or not started. */
export async function playVoice(name: VoiceName | string, kind: VoiceKind = "message", volume: number = 65): Promise<Playback | null> {
  const v = Number.isFinite(volume) ? Math.min(1, Math.max(0, volume / 100)) : 0.65;
  if (v === 0) return null;
  if (kind === "reaction" && deps.now() - lastStart < REACTION_GAP_MS) return null;
  const target = resolveClip(name);
  if (!target) return null;
  const mine = ++generation;
  if (deps.desktop()) {
    const turn = chain.then(async () => {
      if (mine !== generation) return null;
      const ok = await deps.voicePlay(target.clip, kind).catch(() => false);
      return ok && mine === generation ? started(target.clip, target.family) : null;
    });
    chain = turn.catch(() => undefined);
    return turn;
  }
  try {
    await deps.playCopy(target.clip, v);
  } catch (failure) {
    if (kind === "preview") throw failure;
    return null;
  }
  if (mine !== generation) {
    deps.pauseCopy();
    return null;
  }
  return started(target.clip, target.family);
}

/** Cancels every clip that waits or plays. */
export function stopVoice(): void {
  generation++;
  deps.pauseCopy();
  if (deps.desktop()) {
    chain = chain.then(() => deps.voiceStop().catch(() => undefined));
  }
}

export function voiceAllowed(enabled: boolean, pet: PetState, visible: boolean, kind: VoiceKind): boolean {
  return enabled && visible && !pet.dnd && !pet.meeting && !pet.away && (pet.focus === null || kind === "preview");
}

export function actionSoundAllowed(actionSounds: boolean, volume: number, pet: PetState): boolean {
  return actionSounds && volume > 0 && !pet.dnd && !pet.meeting;
}

/** The fields of a bubble that decide its voice. */
export type VoicedBubble = {
  sound?: string;
  voice?: VoiceName | null;
  face?: string;
  act?: string;
  question?: string;
};

export type VoiceMoment = "reminders" | "breaks" | "questions" | "news";

const asksSomething = (bubble: VoicedBubble) => bubble.question !== undefined || bubble.face === "thinking" || bubble.face === "curious";

export function bubbleMoment(bubble: VoicedBubble): VoiceMoment {
  if (bubble.sound) return bubble.sound as VoiceMoment;
  if (asksSomething(bubble)) return "questions";
  return "news";
}

export function bubbleVoice(bubble: VoicedBubble): VoiceName | null {
  if (bubble.voice !== undefined) return bubble.voice;
  if (bubble.face === "concerned") return null;
  if (asksSomething(bubble)) return "family:curious";
  if (bubble.act === "celebrate" || bubble.face === "veryHappy") return momentClips.cheer;
  if (bubble.face === "surprised") return "family:surprised";
  return momentClips.news;
}

/** The samples of an interface tone, −1..1, at `rate` per second. */
export function synthTone(name: string, rate = 24000): Float32Array {
  const notes = uiTones[name];
  if (!notes) return new Float32Array(0);
  const perMs = rate / 1000;
  const length = Math.round(perMs * Math.max(0, ...notes.map((n) => n.at + n.ms)));
  const out = new Float32Array(length);
  const attack = Math.fround(rate * 0.004);
  for (const note of notes) {
    const offset = Math.round(perMs * note.at);
    const n = Math.round(perMs * note.ms);
    for (let i = 0; i < n && offset + i < length; i++) {
      const t = i / rate;
      const p = i / n;
      const wave = (Math.sin(2 * Math.PI * note.hz * t) + 0.2 * Math.sin(4 * Math.PI * note.hz * t)) / 1.2;
      out[offset + i] += note.gain * 0.3 * (1 - p) * Math.exp(-4.5 * p) * Math.min(i / attack, 1) * wave;
    }
  }
  for (let i = 0; i < length; i++) out[i] = Math.min(1, Math.max(-1, out[i]));
  return out;
}

let context: AudioContext | null = null;
let suspendTimer: ReturnType<typeof setTimeout> | undefined;

/** Plays an interface tone; an unknown name does nothing. */
export function playUiSound(name: string, volume: number): void {
  if (!uiTones[name]) return;
  if (isDesktop()) {
    void api.uiSound(name).catch(() => undefined);
    return;
  }
  const scale = Number.isFinite(volume) ? Math.min(1, Math.max(0, volume / 100)) : 0;
  if (scale === 0 || typeof AudioContext === "undefined") return;
  const samples = synthTone(name).map((x) => x * scale);
  try {
    context ??= new AudioContext({ sampleRate: 24000 });
    void context.resume().catch(() => undefined);
    const buffer = context.createBuffer(1, samples.length, 24000);
    buffer.getChannelData(0).set(samples);
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.start();
    clearTimeout(suspendTimer);
    const ctx = context;
    suspendTimer = setTimeout(() => void ctx.suspend().catch(() => undefined), (samples.length / 24000) * 1000 + 200);
  } catch {
    // A browser without sound output plays nothing.
  }
}

const soundStarts: ReadonlyArray<[ToneName, readonly string[]]> = [
  ["done", ["done", "save", "start", "yes", "got it", "in 1 hour", "tomorrow"]],
  ["snooze", ["snooze", "later"]],
  ["skip", ["skip", "close", "no", "not now", "delete", "reduce"]],
  ["undo", ["undo"]],
];

function startsWithWord(text: string, word: string): boolean {
  if (!text.startsWith(word)) return false;
  const next = text.charAt(word.length);
  return next === "" || !/[\p{L}\p{N}]/u.test(next);
}

/** The tone for a button from its English label. */
export function soundForLabel(label: string): ToneName {
  const text = englishKeyOf(label).trim().toLowerCase();
  if (text === "×") return "skip";
  for (const [tone, words] of soundStarts) if (words.some((word) => startsWithWord(text, word))) return tone;
  return "tap";
}
