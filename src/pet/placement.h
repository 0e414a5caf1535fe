#pragma once
// Where the pet window stands: on the floor of a screen's work area (2 px
// above its bottom edge), back where the user left it, and back on a screen
// when one is unplugged. Physical pixels throughout.

#include <cstdint>
#include <functional>
#include <optional>

#include "lib/error.h"
#include "pet/state.h"
#include "platform/desktop.h"

namespace nilora {

// Inside a rectangle: half-open on the right and at the bottom.
bool rect_contains(const Rect& r, int64_t px, int64_t py);

// How far the window may go sideways and where its floor is.
struct Room {
  int32_t min_x = 0;
  int32_t max_x = 0;
  int32_t floor_y = 0;
};
// In edge mode the window may hang over the screen's side as long as the
// robot at its centre keeps 0.62 of its size from the edge.
Room room_and_floor(const Rect& area, WindowSize window, double scale, double robot_size, bool edge_mode);

void store_anchor(Guarded<std::optional<Anchor>>& slot, Anchor a);
void record_pet_anchor(PetPlacement* placement, Anchor a);

// True when the point (x + w/2, y + 3h/4) of the pet window lies in some
// screen's work area; true without a pet window.
Result<bool> pet_on_screen(Desktop& desk);
// The work area under a point; up to 200 px below an area's bottom edge still
// counts. Falls back to the primary screen's area; none without one.
Result<std::optional<Rect>> monitor_at_point(Desktop& desk, int32_t px, int32_t py);
// x kept inside the work area under (x + w/2, probe_y) and the floor's y there.
Result<std::optional<WindowPoint>> clamp_pet_x(Desktop& desk, int32_t x, int32_t probe_y);
// 16 px inside the right edge of the primary (else the pet's own) screen's
// work area, on the floor.
Status place_pet_default(Desktop& desk, PetPlacement* placement);
// Start-up: back to the stored anchor, kept on a screen's floor.
Status restore_pet_position(Desktop& desk, PetPlacement& placement, std::optional<Anchor> stored);

// Once a minute puts a pet that left every screen back; on every call writes
// a changed anchor through `save` (a failed save is tried again next time).
void pet_position_watchdog(Desktop& desk, PetPlacement& placement, int64_t now_monotonic_ms,
                           const std::function<Status(Anchor)>& save);

// Physical to logical and back: rounding half away from zero, saturating.
int32_t to_physical(double logical, double scale);

}  // namespace nilora
