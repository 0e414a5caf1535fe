// The pet window's own upkeep after each scheduler pass.
#include "pet/placement.h"
#include "scheduler/phases.h"
#include "storage/settings/store.h"

namespace nilora {

void pet_watchdog_phase(CoreState& app) {
  Desktop* desk = app.platform.pet_desktop;
  if (!desk) return;
  pet_position_watchdog(*desk, app.placement, app.platform.clock.monotonic_ms(), [&app](Anchor a) -> Status {
    auto saved = store_prefs(app.db, app.platform.clock, nlohmann::json{{"petPosition", {a.x, a.y}}});
    if (!saved) return fail(saved.error());
    return {};
  });
}

}  // namespace nilora
