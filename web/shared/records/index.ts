// The records the commands answer and take, in one import.
export * from "./breaks";
export * from "./commands";
export * from "./notes";
export * from "./pet";
export * from "./reminders";
export * from "./settings";
export * from "./shell";
export * from "./work";
