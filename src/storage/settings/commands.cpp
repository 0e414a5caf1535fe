#include "storage/settings/commands.h"

#include <algorithm>

#include "lib/commands.h"
#include "lib/events.h"
#include "storage/settings/native.h"
#include "storage/settings/repair.h"
#include "storage/settings/sign_in.h"
#include "storage/settings/store.h"
#include "storage/settings/validate.h"

namespace nilora {
namespace {

CommandReply record_reply(const Result<Prefs>& r) {
  if (!r) return std::unexpected(r.error().message());
  return prefs_to_text_json(*r);
}

// Releases the combinations that the old bindings held and the saved ones no
// longer use. Failures to release are of no interest to the caller.
void release_unused(ShortcutHost& host, const Prefs& old, const Prefs& saved) {
  auto old_bindings = validate_shortcuts(old);
  auto new_bindings = validate_shortcuts(saved);
  if (!old_bindings || !new_bindings) return;
  for (const auto& o : *old_bindings) {
    const bool kept = std::any_of(new_bindings->begin(), new_bindings->end(),
                                  [&](const ShortcutBinding& n) { return n.combination == o.combination; });
    if (!kept) (void)host.unregister_combination(o.combination);
  }
}

void follow_sounds(SoundStops& sounds, const Prefs& old, const Prefs& saved) {
  if (saved.voice_volume != old.voice_volume) {
    sounds.stop_all_sounds();
  } else if (!saved.voice_enabled) {
    if (saved.action_sounds)
      sounds.stop_voice_clip();
    else
      sounds.stop_all_sounds();
  }
}

}  // namespace

Guarded<>& prefs_lock() {
  static Guarded<> lock;
  return lock;
}

Result<Prefs> prefs_get(AppState& app) {
  auto conn = app.db.file.lock_and_check();
  if (!conn) return fail(conn.error());
  return load_settings(**conn);
}

Result<Prefs> prefs_set(AppState& app, const nlohmann::json& patch) {
  auto held = prefs_lock().lock();
  if (!held) return fail(held.error());

  auto loaded = prefs_get(app);
  if (!loaded) return fail(loaded.error());
  const Prefs old = std::move(*loaded);

  auto next = apply_patch(old, patch);
  if (!next) return fail(next.error());

  // Texts are compared, not combinations: a respelt shortcut re-registers
  // nothing new but still goes through the same path.
  const bool shortcuts_changed =
      next->shortcut != old.shortcut || !same_shortcut_map(next->navigation_shortcuts, old.navigation_shortcuts);
  ShortcutHost& host = app.platform.shell.shortcut_host();
  std::vector<KeyCombination> newly;
  if (shortcuts_changed) {
    auto r = reregister_shortcuts(app, old, *next);
    if (!r) return fail(r.error());
    newly = std::move(*r);
  }

  // Like the shortcuts, the sign-in entry changes before the write, so a
  // system that refuses it leaves the stored answer as it was and the page
  // shows the refusal; a failed write puts the old entry back.
  // The first-run answer is the exception: it is stored even when the
  // system refuses, with the start left off, so the question is not asked
  // again; the page reads `autostart` off in the answer and tells the user.
  const bool sign_in_named = names_sign_in_setting(patch);
  nlohmann::json stored_patch = patch;
  if (sign_in_named) {
    if (auto r = follow_sign_in_setting(app, *next); !r) {
      const bool first_run_answer = !old.onboarded && next->onboarded && next->autostart;
      if (!first_run_answer) {
        for (const auto& c : newly) (void)host.unregister_combination(c);
        return fail(r.error());
      }
      next->autostart = false;
      stored_patch[setting_name(&Prefs::autostart)] = false;
    }
  }

  // The record is not loaded again for the write: only this call changes
  // settings other than the pet's position and the update day (prefs_lock),
  // and the write leaves every key outside the patch as stored.
  if (auto w = store_patched_keys(app.db, app.platform.clock, *next, stored_patch); !w) {
    for (const auto& c : newly) (void)host.unregister_combination(c);
    // Printed by follow_sign_in_setting; the write's error is the answer.
    if (sign_in_named) (void)follow_sign_in_setting(app, old);
    return fail(w.error());
  }
  const Prefs& saved = *next;

  // Nothing after the write answers an error.
  if (shortcuts_changed) release_unused(host, old, saved);
  if (saved.language != old.language) app.platform.shell.shell_ui().apply_language(saved.language);
  if (patch.contains(setting_name(&Prefs::show_only_when_needed))) {
    if (saved.show_only_when_needed) {
      (void)app.platform.window_visibility.hide("pet");
      app.platform.shell.sound_stops().stop_voice_clip();
    } else if (!show_only_when_needed(app)) {
      (void)app.platform.window_visibility.show("pet");
    }
  }
  follow_sounds(app.platform.shell.sound_stops(), old, saved);
  emit_changed(app, "prefs");
  return next;
}

void register_settings_commands(CommandTable& table) {
  table.add("prefs_get", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    return record_reply(prefs_get(app));
  });
  table.add("prefs_set", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto patch = args.json("patch");
    if (patch && !patch->is_object()) args.fail("patch", "expected a map");
    if (!args.ok()) return refuse(args);
    return record_reply(prefs_set(app, *patch));
  });
}

}  // namespace nilora
