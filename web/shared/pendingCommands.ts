// Commands the pages already send whose native feature is not built yet. This
// list only shrinks: commands.test.ts fails on any other page command the native
// side lacks, and on a listed one the native side registers, so a feature that
// lands takes its commands off here in the same change.
import type { CommandName } from "./records";

export const pendingCommands: readonly CommandName[] = [];
