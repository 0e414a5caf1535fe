#include "pet/motion.h"

#include <algorithm>
#include <cmath>

#include "pet/placement.h"

namespace nilora {

double ease_soft(double t) { return t * t * t * (t * (6 * t - 15) + 10); }
double ease_fall(double t) { return t * t; }
double ease_linear(double t) { return t; }

Easing easing_named(std::string_view name) {
  if (name == "soft") return ease_soft;
  if (name == "fall") return ease_fall;
  return ease_linear;
}

namespace {

constexpr int64_t kBoundsEveryUs = 300'000;

int64_t frame_period_us(double refresh) {
  if (!(refresh >= 20 && refresh <= 500)) refresh = 60;
  return static_cast<int64_t>(1e6 / refresh);
}

int32_t step(int32_t from, double e, int64_t delta) {
  return static_cast<int32_t>(std::clamp<int64_t>(from + std::llround(e * static_cast<double>(delta)),
                                                  INT32_MIN, INT32_MAX));
}

}  // namespace

Result<bool> animate_pet_window(Desktop& desk, PetMotion& motion, FrameClock& clock, const MotionRequest& req) {
  // Whichever way the loop ends.
  struct Over {
    Desktop& desk;
    ~Over() { desk.movement_over(); }
  } over{desk};
  auto start_pos = desk.pet_position();
  if (!start_pos) return fail(start_pos.error());
  auto start_size = desk.pet_size();
  if (!start_size) return fail(start_size.error());
  // The plan is kept for the window's bottom edge, where the robot's feet
  // are: a change of the window's height during the movement (a bubble, a
  // new robot size) then leaves the feet on the path.
  int32_t height = start_size->height;
  uint64_t refits_seen = motion.refits->load();
  const int64_t b0 = int64_t{start_pos->y} + height;
  const int64_t dx = int64_t{req.target.x} - start_pos->x, db = int64_t{req.target.y} + height - b0;
  const double duration_us = std::max<double>(static_cast<double>(req.ms) * 1000.0, 1000.0);
  WindowPoint last = *start_pos;
  std::optional<Room> room;
  int32_t area_top = 0;
  int64_t period = frame_period_us(60);
  const int64_t start = clock.now_us();
  int64_t bounds_read = start - 1'000'000;
  int64_t deadline = start;

  // The work area and the floor for the window's height, read again at most
  // every 300 ms and after every refit.
  auto read_bounds = [&](int64_t now) -> Status {
    auto size = desk.pet_size();
    if (!size) return fail(size.error());
    auto area = monitor_at_point(desk, static_cast<int32_t>(int64_t{last.x} + size->width / 2),
                                 static_cast<int32_t>(int64_t{last.y} + size->height / 2));
    if (!area) return fail(area.error());
    if (*area) {
      auto scale = desk.pet_scale();
      if (!scale) return fail(scale.error());
      room = room_and_floor(**area, *size, *scale, req.robot_size, req.edge_mode);
      area_top = (*area)->y;
    }
    bounds_read = now;
    return {};
  };

  // The frame period follows the refresh of the screen the movement starts on.
  if (auto screen = desk.pet_screen(); screen && *screen) period = frame_period_us((*screen)->refresh);

  for (;;) {
    const int64_t now = clock.now_us();
    if (now - bounds_read >= kBoundsEveryUs) {
      if (auto read = read_bounds(now); !read) return fail(read.error());
    }
    const double p = std::min(static_cast<double>(now - start) / duration_us, 1.0);
    const double e = req.ease(p);
    {
      auto held = motion.move_lock.lock();
      if (!held) return false;
      if (motion.generation->load() != req.generation) return false;
      if (const uint64_t refits = motion.refits->load(); refits != refits_seen) {
        // Read under the lock that the refit held: the size and place are final.
        auto size = desk.pet_size();
        if (!size) return fail(size.error());
        auto pos = desk.pet_position();
        if (!pos) return fail(pos.error());
        height = size->height;
        last = *pos;
        refits_seen = refits;
        // The floor moved with the height.
        if (auto read = read_bounds(now); !read) return fail(read.error());
      }
      const int32_t y0 = static_cast<int32_t>(std::clamp<int64_t>(b0 - height, INT32_MIN, INT32_MAX));
      int32_t x = step(start_pos->x, e, dx);
      int32_t y = static_cast<int32_t>(std::clamp<int64_t>(
          b0 + std::llround(e * static_cast<double>(db)) - height, INT32_MIN, INT32_MAX));
      if (room) {
        x = std::clamp(x, std::min(start_pos->x, room->min_x), std::max(start_pos->x, room->max_x));
        y = std::clamp(y, std::min(y0, area_top), std::max(y0, room->floor_y));
      }
      const WindowPoint to{x, y};
      if (to != last) {
        if (auto moved = desk.move_pet(to); !moved) return fail(moved.error());
        last = to;
      }
    }
    if (p >= 1.0) return true;
    // Keep the cadence: a slow frame skips to the next deadline still ahead.
    deadline += period;
    const int64_t after = clock.now_us();
    if (deadline <= after) deadline = after + period - (after - deadline) % period;
    clock.sleep_until_us(deadline);
  }
}

}  // namespace nilora
