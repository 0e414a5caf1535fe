import type { FeedbackKind } from "../../shared";

/** The unsent message: it outlives the Contact page for as long as the workspace page is open. */
export const contactDraft: { kind: FeedbackKind; text: string } = { kind: "problem", text: "" };
