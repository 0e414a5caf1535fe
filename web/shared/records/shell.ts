// Answers of the desktop shell's commands.

/** The answer of `update_check_now`; `version` only for a newer release. */
export type UpdateStatus = { status: "newer" | "current" | "failed"; version: string | null };

export type FeedbackKind = "problem" | "idea" | "other";

/** The answer of `app_platform`: the system the program is built for. */
export type AppPlatform = "linux" | "windows";
