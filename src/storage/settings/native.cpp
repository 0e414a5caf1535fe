/*
 * Keeps the operating system's shortcuts and the native side's texts in step with the stored
 * settings. The readers call prefs_get anew each time, so they follow the latest stored record and
 * fall back to a fixed answer when it fails. Both registering functions get their combinations
 * from validate_shortcuts, so a record with invalid bindings never reaches the shortcut host.
 */
#include "storage/settings/native.h"

#include <algorithm>
#include <cstdio>

#include "storage/settings/commands.h"
#include "storage/settings/validate.h"

namespace nilora {

std::string current_language(AppState& app) {
  auto prefs = prefs_get(app);
  return prefs ? prefs->language : std::string("en");
}

std::string pick_language_text(AppState& app, std::string_view english, std::string_view hinglish) {
  return std::string(current_language(app) == "hinglish" ? hinglish : english);
}

bool show_only_when_needed(AppState& app) {
  auto prefs = prefs_get(app);
  return prefs && prefs->show_only_when_needed;
}

void register_shortcuts(AppState& app, const Prefs& prefs) {
  auto bindings = validate_shortcuts(prefs);
  if (!bindings) return;
  ShortcutHost& host = app.platform.shell.shortcut_host();
  for (const auto& b : *bindings) {
    if (auto r = host.register_combination(b.combination); !r)
      std::fprintf(stderr, "%s shortcut unavailable: %s\n", b.action.c_str(), r.error().message().c_str());
  }
}

void register_stored_shortcuts(AppState& app) {
  auto prefs = prefs_get(app);
  register_shortcuts(app, prefs ? *prefs : default_settings());
}

bool same_shortcut_map(const ShortcutMap& a, const ShortcutMap& b) { return a == b; }

Result<std::vector<KeyCombination>> reregister_shortcuts(AppState& app, const Prefs& old, const Prefs& next) {
  auto old_bindings = validate_shortcuts(old);
  // Both records are validated before the host is touched, so an invalid one needs no undoing.
  if (!old_bindings) return fail(old_bindings.error());
  auto new_bindings = validate_shortcuts(next);
  if (!new_bindings) return fail(new_bindings.error());

  ShortcutHost& host = app.platform.shell.shortcut_host();
  std::vector<KeyCombination> registered;
  for (const auto& b : *new_bindings) {
    // The test goes by combination, not action: if two actions swap combinations that are both
    // held, nothing is registered.
    if (host.is_registered(b.combination)) continue;
    // An unchanged binding that could not be registered at start is not tried
    // again here.
    const bool unchanged = std::any_of(old_bindings->begin(), old_bindings->end(), [&](const ShortcutBinding& o) {
      return o.action == b.action && o.combination == b.combination;
    });
    if (unchanged) continue;
    if (auto r = host.register_combination(b.combination); !r) {
      // Only combinations taken during this call are given back; those held before it stay
      // registered.
      for (const auto& c : registered) (void)host.unregister_combination(c);
      return fail(AppError::invalid("that shortcut can't be used"));
    }
    registered.push_back(b.combination);
  }
  // The old combinations are still held at this point; nothing here releases them.
  return registered;
}

}  // namespace nilora
