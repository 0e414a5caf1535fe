import { rememberRendering } from "../../shared";

/** A text made of translated parts that still follows a change of language. */
export const composed = (render: () => string): string => rememberRendering(render(), render);

/** "task" or "tasks" for a count, as the texts that take a count spell it. */
export const taskWord = (n: number): string => (n === 1 ? "task" : "tasks");
