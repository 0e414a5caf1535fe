#include "shell_settings.h"

#include <cstdio>

#include "storage/settings/native.h"
#include "storage/settings/store.h"

namespace nilora::shell {

std::optional<Anchor> load_pet_position(CoreState& state) {
  auto held = state.db.conn.lock();
  if (!held) return std::nullopt;
  auto prefs = load_settings(**held);
  if (!prefs || !prefs->pet_position) return std::nullopt;
  return Anchor{prefs->pet_position->first, prefs->pet_position->second};
}

void store_pet_position_if_moved(CoreState& state) {
  std::optional<Anchor> current;
  if (auto held = state.placement.current_anchor.lock()) current = **held;
  if (!current) return;
  // The saved anchor stays locked while the connection lock is taken, so two
  // writers never both store the same move.
  auto saved = state.placement.saved_anchor.lock();
  if (!saved || **saved == current) return;
  auto conn = state.db.conn.lock();
  if (!conn) return;
  const nlohmann::json patch = setting_patch(&Prefs::pet_position, std::pair{current->x, current->y});
  if (auto r = save_prefs(**conn, state.now().utc_ms, patch); !r) {
    std::fprintf(stderr, "pet position not saved: %s\n", r.error().message().c_str());
    return;
  }
  **saved = *current;
}

bool show_only_when_needed(CoreState& state) { return nilora::show_only_when_needed(state); }

}  // namespace nilora::shell
