/*
 * Turns a pressed key combination into its action and tells which configured combinations are not
 * in force. Both start from the stored settings, validated anew on each call, so no list of
 * bindings is cached here.
 */
#include "desktop/shortcuts.h"

#include "desktop/workspace.h"
#include "storage/settings/commands.h"

namespace nilora {

void on_shortcut(AppState& app, const KeyCombination& pressed, const ShellActions& actions) {
  auto prefs = prefs_get(app);
  if (!prefs) return;
  auto bindings = validate_shortcuts(*prefs);
  if (!bindings) return;
  for (const ShortcutBinding& b : *bindings) {
    // The first matching binding wins and ends the search, so a combination listed twice runs only
    // its earlier action.
    if (b.combination != pressed) continue;
    // Making the note goes to the spawner, while the other two actions run on the calling thread.
    if (b.action == "sticky")
      actions.spawn([&app] { new_sticky_note(app); });
    else if (b.action == "quickAdd")
      show_quick_add(app);
    else
      (void)open_workspace_window(app, b.action);
    return;
  }
}

std::vector<std::string> unavailable_shortcuts(ShortcutHost& host, const std::vector<ShortcutBinding>& bindings) {
  std::vector<std::string> out;
  // A facility that names a limit makes every binding unavailable, without asking about each one.
  const bool limited = !host.limit().empty();
  for (const ShortcutBinding& b : bindings)
    if (limited || !host.is_registered(b.combination)) out.push_back(b.action);
  return out;
}

void register_shortcut_commands(CommandTable& table) {
  // Settings that cannot be read or validated are reported as errors here, whereas on_shortcut
  // ignores them silently.
  table.add("shortcuts_unavailable", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    auto prefs = prefs_get(app);
    if (!prefs) return std::unexpected(prefs.error().message());
    auto bindings = validate_shortcuts(*prefs);
    if (!bindings) return std::unexpected(bindings.error().message());
    return nlohmann::ordered_json(unavailable_shortcuts(app.platform.shell.shortcut_host(), *bindings));
  });
  table.add("shortcuts_limit", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    const std::string limit = app.platform.shell.shortcut_host().limit();
    return limit.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(limit);
  });
}

}  // namespace nilora
