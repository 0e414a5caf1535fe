import { FEEDBACK_ADDRESS } from "./buildConfig";
import type { FeedbackKind } from "./records";

export const FEEDBACK_MAX_CHARS = 1000;
const LINK_MAX_BYTES = 2000;
const SUBJECTS: Record<FeedbackKind, string> = {
  problem: "Nilo: a problem",
  idea: "Nilo: a feature idea",
  other: "Nilo: feedback",
};

/** Every UTF-8 byte but ASCII letters, digits and "-._~" as "%XX", as the native side encodes it. */
export function mailtoEncode(text: string): string {
  let out = "";
  for (const byte of new TextEncoder().encode(text)) {
    const c = String.fromCharCode(byte);
    out += /[A-Za-z0-9\-._~]/.test(c) ? c : `%${byte.toString(16).toUpperCase().padStart(2, "0")}`;
  }
  return out;
}

/** The feedback mail link, or the sentence the native command fails with. */
export function feedbackLink(kind: FeedbackKind, message: string, version: string): { link: string } | { error: string } {
  const trimmed = message.replace(/^[\s\u0085]+|[\s\u0085]+$/gu, "");
  if (trimmed === "") return { error: "Write a few words first" };
  const tooLong = { error: "That message is too long for an email link. Copy it instead" };
  if ([...trimmed].length > FEEDBACK_MAX_CHARS) return tooLong;
  const body = `${trimmed}\n\n---\nNilo ${version}`.replace(/\r\n/g, "\n").replace(/\n/g, "\r\n");
  const link = `mailto:${FEEDBACK_ADDRESS}?subject=${mailtoEncode(SUBJECTS[kind])}&body=${mailtoEncode(body)}`;
  return new TextEncoder().encode(link).length > LINK_MAX_BYTES ? tooLong : { link };
}
