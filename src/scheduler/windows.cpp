/*
 * Sends the pet's events and hides or restores windows around a full-screen program. The two
 * hidden flags in the runtime carry over from one call to the next that this code did the hiding,
 * so windows that were already hidden are not brought up afterwards. Failures to build or send an
 * event never leave as exceptions; emit_pet_state reports them as false.
 */
#include "scheduler/windows.h"

#include <algorithm>

#include "scheduler/runtime.h"
#include "storage/settings/native.h"
#include "storage/settings/scheduler_prefs.h"

namespace nilora {

namespace {

constexpr std::string_view kStickyPrefix = "sticky-";

bool send(CoreState& app, std::string_view event, const std::string& payload) {
  try {
    app.platform.events.emit_text(event, kPetWindow, payload);
    return true;
  } catch (...) {
    return false;
  }
}

// The shell's own list, plus any sticky window the window host knows of.
std::vector<std::string> sticky_windows(CoreState& app) {
  std::vector<std::string> out = app.platform.shell.shell_ui().sticky_windows();
  for (auto& label : app.platform.window_visibility.labels())
    if (label.starts_with(kStickyPrefix) && std::find(out.begin(), out.end(), label) == out.end())
      out.push_back(std::move(label));
  return out;
}

}  // namespace

bool message_counts_as_activity(const PetMessage& m) {
  return std::holds_alternative<RemindersMessage>(m) || std::holds_alternative<NudgeMessage>(m) ||
         std::holds_alternative<FocusDoneMessage>(m) || std::holds_alternative<AfterCallMessage>(m);
}

void emit_pet_message(CoreState& app, const PetMessage& message) {
  if (std::holds_alternative<RemindersMessage>(message)) (void)app.platform.window_visibility.show(kPetWindow);
  std::string payload;
  try {
    payload = pet_message_payload(message);
  } catch (...) {
    return;
  }
  send(app, kPetMessageEvent, payload);
}

bool emit_pet_state(CoreState& app, const PetState& state) {
  std::string payload;
  try {
    payload = pet_state_payload(state);
  } catch (...) {
    return false;
  }
  return send(app, kPetStateEvent, payload);
}

void silence_voice_clip(CoreState& app) { app.voice_sounds.stop_voice_clip(); }

void hide_stickies_for_full_screen(CoreState& app, bool busy) {
  auto& flag = runtime_of(app).stickies_hidden;
  // With nothing running full screen and nothing hidden by this function, the windows need not be
  // listed at all.
  if (!busy && !flag.load()) return;
  const auto stickies = sticky_windows(app);
  bool any_visible = false;
  for (const auto& label : stickies) {
    if (app.platform.window_visibility.is_visible(label)) {
      any_visible = true;
      break;
    }
  }
  if (busy) {
    // Once the flag is set, a note the user reopens during full screen is not hidden again.
    if (any_visible && !flag.load()) {
      for (const auto& label : stickies) (void)app.platform.window_visibility.hide(label);
      flag.store(true);
    }
    return;
  }
  // One visible note means the user has already chosen: the others stay hidden, and the flag is
  // cleared either way.
  if (!any_visible)
    for (const auto& label : stickies) (void)app.platform.window_visibility.show(label);
  flag.store(false);
}

bool hide_pet_for_full_screen(CoreState& app, bool busy) {
  auto& flag = runtime_of(app).pet_hidden;
  if (!busy && !flag.load()) return false;
  const bool visible = app.platform.window_visibility.is_visible(kPetWindow);
  if (busy) {
    if (visible && !flag.load()) {
      flag.store(true);
      silence_voice_clip(app);
      (void)app.platform.window_visibility.hide(kPetWindow);
      return true;
    }
    // On later busy calls this stays true while the pet is out of sight. It is false if the pet
    // was reopened meanwhile, or if something else had hidden it and the flag was never set.
    return flag.load() && !visible;
  }
  // Cleared even when the pet is not shown again, so the next full-screen program starts afresh.
  flag.store(false);
  if (!visible && !show_only_when_needed(app)) (void)app.platform.window_visibility.show(kPetWindow);
  return false;
}

void sound_housekeeping(CoreState& app) { app.voice_sounds.housekeeping(); }

}  // namespace nilora
