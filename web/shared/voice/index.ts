// Voice clips, interface tones, break timers and time phrases, shared by the pet and workspace pages.
export * from "./clips";
export * from "./voice";
export * from "./timers";
export { usePetVoice } from "./usePetVoice";
