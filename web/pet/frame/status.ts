// The status pill, the pending badge and the face glow, worked out from state.
import { translate, type PetState } from "../../shared";
import { screenThemeTints } from "../../shared/appearance";
import { clockTime } from "../../shared/voice";

export type StatusButton = "stop" | "turnOff" | "resume";
export type PetStatus = { text: string; button: StatusButton | null } | null;

export function petStatusText(pet: PetState, now: number): PetStatus {
  if (pet.focus) {
    const left = Math.max(1, Math.round((pet.focus.endsAtMs - now) / 60_000));
    return { text: translate("Focus · about {0} min left", [left]), button: "stop" };
  }
  if (pet.dnd) return { text: pet.held > 0 ? translate("Quiet mode · {0} waiting", [pet.held]) : translate("Quiet mode"), button: "turnOff" };
  if (pet.meeting) return { text: pet.held > 0 ? translate("Busy · {0} waiting", [pet.held]) : translate("Busy · I’ll stay quiet"), button: null };
  if (pet.nudgesPausedUntilMs !== null && pet.nudgesPausedUntilMs > now) {
    return { text: translate("Break reminders paused until {0}", [clockTime(new Date(pet.nudgesPausedUntilMs))]), button: "resume" };
  }
  return null;
}

export function pendingCount(todayOpen: number, held: number, missed: number): number {
  return Math.max(todayOpen, held) + missed;
}

/** The face glow of a screen theme; an unknown theme glows as mint. */
export function faceGlow(theme: string | undefined): string {
  return screenThemeTints[theme ?? "mint"] ?? screenThemeTints.mint;
}

/** The back-off before reconnect attempt n+1: 1, 2, 4, 8, 16 s, then 30 s. */
export function reconnectDelay(attempt: number): number {
  return Math.min(30_000, 1000 * 2 ** Math.min(attempt, 5));
}
