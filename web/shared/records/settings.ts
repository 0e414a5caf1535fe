// The settings record as `prefs_get` and `prefs_set` answer it: all keys, always present.
import type { Language } from "../i18n";

/** The moments at which the robot's voice may play. */
export type VoiceMoments = Record<"reminders" | "breaks" | "questions" | "news" | "touch" | "drops", boolean>;

export type Appearance = "system" | "light" | "dark";

export type Prefs = {
  /** Action name to key combination; an empty text means no shortcut. */
  navigationShortcuts: Record<string, string>;
  language: Language;
  onboarded: boolean;
  /** 96, 128 or 160 pixels. */
  robotSize: number;
  shortcut: string;
  autostart: boolean;
  snoozeMinutes: number;
  /** "HH:MM" */
  defaultTime: string;
  reducedMotion: boolean;
  screenTheme: string;
  appearance: Appearance;
  roam: boolean;
  showOnlyWhenNeeded: boolean;
  voiceEnabled: boolean;
  /** Percent, 0 to 100. */
  voiceVolume: number;
  voiceMoments: VoiceMoments;
  actionSounds: boolean;
  /** Written and read by the native side only. */
  petPosition: [number, number] | null;
  activeFrom: string;
  activeUntil: string;
  morningSummary: boolean;
  afterCalls: boolean;
  workHours: boolean;
  workFrom: string;
  workUntil: string;
  /** Weekdays, 0 = Sunday. */
  workDays: number[];
  updateCheck: boolean;
  /** "YYYY-MM-DD" of the last update check that did not fail, or empty. */
  updateChecked: string;
};

/** Some keys of the settings record, as `prefs_set` takes them. */
export type PrefsPatch = Partial<Prefs>;
