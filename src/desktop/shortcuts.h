#pragma once
// What a global-shortcut press does, and which configured combinations the
// system refused. The action is looked up in the stored settings at press
// time, so a changed setting needs only its combinations registered anew.

#include <string>
#include <vector>

#include "desktop/tray.h"
#include "lib/commands.h"
#include "platform/key_combination.h"
#include "platform/shell.h"
#include "storage/settings/validate.h"

namespace nilora {

// Runs the action of the binding whose combination is `pressed`: quickAdd
// brings up the quick input, sticky makes a note (spawned), any other action
// opens the workspace page of its name ("general" included). Unreadable or
// invalid settings, or no such binding, do nothing. Call it for presses only,
// off the GUI thread: it reads the settings under the connection lock.
void on_shortcut(AppState& app, const KeyCombination& pressed, const ShellActions& actions);

// The actions of the bindings the facility does not hold, in list order:
// every binding where the facility names a limit.
std::vector<std::string> unavailable_shortcuts(ShortcutHost& host, const std::vector<ShortcutBinding>& bindings);

// shortcuts_unavailable; shortcuts_limit (the facility's limit, or null).
void register_shortcut_commands(CommandTable& table);

}  // namespace nilora
