// The system the program runs on, as the native side reports it, and the few
// texts worded by it. Windows users know "Start with Windows"; elsewhere the
// program starts when the user signs in, and says so. Until the answer comes
// (and when it never does, as on a page opened outside the program) the
// words of other systems stand, which claim nothing of Windows.
import { api } from "./api";
import type { AppPlatform } from "./records";

let current: AppPlatform = "linux";

export function getPlatform(): AppPlatform {
  return current;
}

/** Asks the native side once; startPage waits for it with the language. */
export async function loadPlatform(): Promise<void> {
  try {
    const answer: unknown = await api.appPlatform();
    if (answer === "linux" || answer === "windows") current = answer;
  } catch {
    // The sign-in wording stays.
  }
}

// Each Windows text with the words it takes on other systems; both are keys
// of the dictionary. Elsewhere the texts speak of the system and of what the
// program can really learn there: the web engine tells the pages a light or
// dark choice and fewer animations only where the system passes them on, the
// call check has no Do not disturb to read, and no window can be kept out of
// screen sharing.
const systemWords = {
  "Start with Windows": "Start when I sign in",
  "Your reminders stay on this laptop. Start me with Windows?": "Your reminders stay on this laptop. Start me when you sign in?",
  "Light or dark windows for Nilo. Auto follows your Windows setting.":
    "Light or dark windows for Nilo. Auto follows your system when it tells apps its choice; otherwise it stays light.",
  "Auto: follow Windows": "Auto: follow the system",
  "Fewer and calmer animations. If Windows animations are turned off, this is always followed.":
    "Fewer and calmer animations. If your system asks apps for fewer animations, this is always followed.",
  "To know when you’re in a call, it only checks whether the microphone or camera is in use (without keeping app names), full screen, and Windows Do not disturb.":
    "To know when you’re in a call, it only checks whether the microphone or camera is in use (without keeping app names) and whether a window is full screen.",
  "Messages are hidden from screen sharing and recordings.":
    "Messages can show in screen sharing and recordings: this system offers no way to hide them.",
} as const;

export type SystemText = keyof typeof systemWords;
export type SignInText = Extract<SystemText, "Start with Windows" | "Your reminders stay on this laptop. Start me with Windows?">;

/** The English key of a text worded by the system for the platform; pass it to translate. */
export function systemText(windowsText: SystemText, platform: AppPlatform = current): string {
  return platform === "windows" ? windowsText : systemWords[windowsText];
}

/** The English key of a start-with-the-system text for the platform; pass it to translate. */
export function signInText(windowsText: SignInText, platform: AppPlatform = current): string {
  return systemText(windowsText, platform);
}
