/*
 * Forwards the shell's read of the show rule to the storage settings code.
 */
#include "shell_settings.h"

#include "storage/settings/native.h"

namespace nilora::shell {

bool show_only_when_needed(CoreState& state) { return nilora::show_only_when_needed(state); }

}  // namespace nilora::shell
