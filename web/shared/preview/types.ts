import type { CommandAnswers, CommandName } from "../records";

export type Args = Record<string, unknown>;
/**
 * A command handler: its return value is the answer, what it throws the failure.
 * A command that answers null may also return nothing, as a page reads both alike; one that
 * takes time (a movement) answers with a promise.
 */
export type Handler<C extends CommandName> = (
  args: Args,
) => CommandAnswers[C] | Promise<CommandAnswers[C]> | (null extends CommandAnswers[C] ? void : never);
export type Handlers = { [C in CommandName]?: Handler<C> };
