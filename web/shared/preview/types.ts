export type Args = Record<string, unknown>;
/** A command handler: its return value is the answer, what it throws the failure. */
export type Handler = (args: Args) => unknown;
export type Handlers = Record<string, Handler>;
