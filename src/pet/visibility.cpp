/*
 * Passes show and hide requests for the pet window to the platform's window service and ignores
 * their failures.
 */
#include "pet/visibility.h"

#include "storage/settings/native.h"

namespace nilora {

namespace {
constexpr const char* kPet = "pet";
}

void show_pet_on_main_thread(AppState& app) {
  if (!app.platform.window_visibility.is_visible(kPet)) (void)app.platform.window_visibility.show(kPet);
}

void hide_pet_on_main_thread(AppState& app) {
  (void)app.platform.window_visibility.hide(kPet);
  // Reached even when hiding failed, since that result is dropped.
  app.platform.shell.sound_stops().stop_voice_clip();
}

void on_second_instance(AppState& app) {
  if (!show_only_when_needed(app)) show_pet_on_main_thread(app);
}

}  // namespace nilora
