// The system the program runs on, as the native side reports it, and the few
// texts worded by it. Windows users know "Start with Windows"; elsewhere the
// program starts when the user signs in, and says so. Until the answer comes
// (and when it never does, as on a page opened outside the program) the
// sign-in wording stands, which is true on every system.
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

// Each Windows text with the words it takes on other systems; both are keys of the dictionary.
const signInWords = {
  "Start with Windows": "Start when I sign in",
  "Your reminders stay on this laptop. Start me with Windows?": "Your reminders stay on this laptop. Start me when you sign in?",
} as const;

export type SignInText = keyof typeof signInWords;

/** The English key of a start-with-the-system text for the platform; pass it to translate. */
export function signInText(windowsText: SignInText, platform: AppPlatform = current): string {
  return platform === "windows" ? windowsText : signInWords[windowsText];
}
