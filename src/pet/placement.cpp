/*
 * Works out where the pet window stands on a screen's floor, moves it there and remembers the
 * place as an anchor. Sums are done in 64 bits and saturated back to 32. A restore asks
 * clamp_pet_x for a spot, which finds its work area through monitor_at_point, and falls back to
 * place_pet_default when there is no spot or the window ends up off every screen. A successful
 * move records current_anchor; the watchdog later compares that with saved_anchor and writes out
 * the difference.
 */
#include "pet/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nilora {

namespace {

int32_t saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The window's top y that leaves its bottom edge 2 px above the area's: with y 0, height 1040 and
// h 200 it is 838, so the bottom is at 1038.
int64_t floor_of(const Rect& a, int32_t h) { return int64_t{a.y} + a.height - h - 2; }

}  // namespace

bool rect_contains(const Rect& r, int64_t px, int64_t py) {
  return r.x <= px && px < int64_t{r.x} + r.width && r.y <= py && py < int64_t{r.y} + r.height;
}

int32_t to_physical(double logical, double scale) {
  double v = std::round(logical * scale);  // half away from zero
  // NaN fails both comparisons below and would reach the cast, which is undefined for it and for
  // values out of range.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

Room room_and_floor(const Rect& area, WindowSize window, double scale, double robot_size, bool edge_mode) {
  const int64_t half = window.width / 2;
  int64_t reach = half;
  // Only the robot's share counts here: size 96 at scale 1 gives ceil(59.52) = 60. With a 400 px
  // window on an area 1920 wide at x 0, min_x is 60 - 200 = -140 and max_x is 1660; without edge
  // mode they are 0 and 1520.
  if (edge_mode) reach = saturate(static_cast<int64_t>(std::ceil(std::clamp(robot_size * scale * 0.62, -2e9, 2e9))));
  // Capping at half the area centres a window that is wider than it: area 300 and window 400 give
  // m = 150 and both limits -50.
  const int64_t m = std::min<int64_t>(area.width / 2, reach);
  const int64_t min_x = area.x + m - half;
  const int64_t max_x = std::max<int64_t>(int64_t{area.x} + area.width - half - m, min_x);
  // A window taller than the area keeps its top at the area's top and reaches below the floor
  // instead.
  const int64_t floor_y = std::max<int64_t>(floor_of(area, window.height), area.y);
  return {saturate(min_x), saturate(max_x), saturate(floor_y)};
}

void store_anchor(Guarded<std::optional<Anchor>>& slot, Anchor a) {
  if (auto held = slot.lock()) **held = a;
}

void record_pet_anchor(PetPlacement* placement, Anchor a) {
  if (placement) store_anchor(placement->current_anchor, a);
}

Result<bool> pet_on_screen(Desktop& desk) {
  if (!desk.has_pet()) return true;
  auto pos = desk.pet_position();
  if (!pos) return fail(pos.error());
  auto size = desk.pet_size();
  if (!size) return fail(size.error());
  const int64_t px = int64_t{pos->x} + size->width / 2;
  // The point lies on the centre column, so a window hanging over a screen's side still counts
  // while its middle is inside.
  const int64_t py = int64_t{pos->y} + (int64_t{3} * size->height) / 4;
  auto screens = desk.screens();
  if (!screens) return fail(screens.error());
  return std::ranges::any_of(*screens, [&](const Screen& s) { return rect_contains(s.work_area, px, py); });
}

Result<std::optional<Rect>> monitor_at_point(Desktop& desk, int32_t px, int32_t py) {
  auto screens = desk.screens();
  if (!screens) return fail(screens.error());
  // The first match in the system's order wins, also where the 200 px band of an upper screen
  // overlaps a screen below it.
  for (const Screen& s : *screens) {
    const Rect& a = s.work_area;
    if (a.x <= px && px < int64_t{a.x} + a.width && a.y <= py && py < int64_t{a.y} + a.height + 200)
      return std::optional<Rect>(a);
  }
  auto primary = desk.primary_screen();
  if (!primary) return fail(primary.error());
  if (!*primary) return std::optional<Rect>();
  return std::optional<Rect>((*primary)->work_area);
}

Result<std::optional<WindowPoint>> clamp_pet_x(Desktop& desk, int32_t x, int32_t probe_y) {
  auto size = desk.pet_size();
  if (!size) return fail(size.error());
  auto area = monitor_at_point(desk, saturate(int64_t{x} + size->width / 2), probe_y);
  if (!area) return fail(area.error());
  if (!*area) return std::optional<WindowPoint>();
  const Rect& a = **area;
  // A window wider than the area is aligned to its left edge; the max also keeps the clamp's
  // bounds in order. On a single 1920 px screen at 0, x 1800 with width 400 becomes 1520.
  const int64_t hi = std::max<int64_t>(a.x, int64_t{a.x} + a.width - size->width);
  const int64_t cx = std::clamp<int64_t>(x, a.x, hi);
  return std::optional<WindowPoint>(WindowPoint{saturate(cx), saturate(floor_of(a, size->height))});
}

Status place_pet_default(Desktop& desk, PetPlacement* placement) {
  if (!desk.has_pet()) return {};
  auto primary = desk.primary_screen();
  if (!primary) return fail(primary.error());
  auto own = desk.pet_screen();
  if (!own) return fail(own.error());
  std::optional<Rect> area;
  if (*primary) area = (*primary)->work_area;
  else if (*own) area = (*own)->work_area;
  // Without any screen the window stays where it is and the call still succeeds.
  if (!area) return {};
  auto size = desk.pet_size();
  if (!size) return fail(size.error());
  const WindowPoint to{saturate(int64_t{area->x} + area->width - size->width - 16),
                       saturate(floor_of(*area, size->height))};
  if (auto moved = desk.move_pet(to); !moved) return moved;
  // The anchor holds the window's bottom, not its top. It is recorded only after the move
  // succeeded, and only as current, so the watchdog still has it to save.
  record_pet_anchor(placement, {to.x, saturate(int64_t{area->y} + area->height - 2)});
  return {};
}

Status restore_pet_position(Desktop& desk, PetPlacement& placement, std::optional<Anchor> stored) {
  if (!stored || !desk.has_pet()) return place_pet_default(desk, &placement);
  // The anchor's y is the row just past the window's bottom; one less is a row the window covers,
  // so an anchor exactly on a screen's bottom edge still finds that screen.
  const int32_t probe_y = saturate(int64_t{stored->y} - 1);
  auto before = desk.pet_size();
  if (!before) return fail(before.error());
  auto spot = clamp_pet_x(desk, stored->x, probe_y);
  if (!spot) return fail(spot.error());
  if (!*spot) return place_pet_default(desk, &placement);
  if (auto moved = desk.move_pet(**spot); !moved) return moved;
  // On a monitor of another scale than the one it was made on the window
  // has another size in physical pixels (twice as tall at scale 2): the
  // place was the floor for the old size, and the window would reach below
  // the monitor. It goes on the floor for the size it has there.
  auto after = desk.pet_size();
  if (!after) return fail(after.error());
  if (*after != *before) {
    // Starts again from the stored x, so a clamp made for the old size does not carry over.
    spot = clamp_pet_x(desk, stored->x, probe_y);
    if (!spot) return fail(spot.error());
    if (!*spot) return place_pet_default(desk, &placement);
    if (auto moved = desk.move_pet(**spot); !moved) return moved;
  }
  auto on = pet_on_screen(desk);
  if (!on) return fail(on.error());
  if (!*on) return place_pet_default(desk, &placement);
  auto size = desk.pet_size();
  if (!size) return fail(size.error());
  const Anchor a{(*spot)->x, saturate(int64_t{(*spot)->y} + size->height)};
  // Both slots get the same anchor, so the watchdog finds nothing to write until the pet moves.
  store_anchor(placement.saved_anchor, a);
  record_pet_anchor(&placement, a);
  return {};
}

void pet_position_watchdog(Desktop& desk, PetPlacement& placement, int64_t now_monotonic_ms,
                           const std::function<Status(Anchor)>& save) {
  bool check = false;
  if (auto held = placement.last_check.lock()) {
    std::optional<int64_t>& last = **held;
    if (!last || now_monotonic_ms - *last >= 60'000) {
      // Set before the check runs, so a failed check also waits the full minute. The first call
      // finds no time and checks at once.
      last = now_monotonic_ms;
      check = true;
    }
  }
  if (check) {
    // Runs after the last_check lock is released, because desktop calls may wait for the GUI
    // thread. An error leaves the pet where it is.
    auto on = pet_on_screen(desk);
    if (on && !*on) (void)place_pet_default(desk, &placement);
  }
  std::optional<Anchor> current;
  if (auto held = placement.current_anchor.lock()) current = **held;
  auto saved = placement.saved_anchor.lock();
  if (!saved || !current || **saved == current) return;
  // saved_anchor stays locked from the comparison to this update, and changes only when `save`
  // succeeded.
  if (save && save(*current)) **saved = current;
}

}  // namespace nilora
