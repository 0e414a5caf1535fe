/*
 * Turns the pet window's commands into window geometry: it checks the arguments, reads position,
 * size and scale from the desktop, and works out a target on the monitor's room. Scripted moves,
 * settling and walks take the motion claim first and leave the frames to animate_pet_window; one
 * that is cut short records no anchor. Stop and refit take the move lock instead of the claim, so
 * they can act during a movement: a stop raises the generation, a refit raises a counter, and the
 * animation checks both under that lock before it moves the window. Window positions are physical
 * pixels; distances taken from and given to callers are logical.
 */
#include "pet/commands.h"

#include <cmath>
#include <thread>

#include "pet/motion.h"
#include "pet/placement.h"

namespace nilora {

namespace {

// Goes through AppError::invalid so that a bad height gives the same message whether it is caught
// here or in pet_fit.
CommandReply range_error(const char* text) { return std::unexpected(AppError::invalid(text).message()); }

// A number argument; anything else (missing, text, null) counts as out of range.
std::optional<double> number_in(Args& args, std::string_view key) {
  const auto& p = args.payload();
  if (!p.is_object()) return std::nullopt;
  auto it = p.find(std::string(key));
  if (it == p.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// Both ends are allowed. False for an empty value, so a caller may dereference once this has
// passed.
bool robot_size_ok(std::optional<double> v) { return v && *v >= 70 && *v <= 180; }

// A screen scale the arithmetic can divide by: 1 for one that is not.
double usable_scale(double s) { return (s > 0 && std::isfinite(s)) ? s : 1.0; }

// Passes a desktop error on, but turns a zero, negative or non-finite scale into 1, so callers
// divide by the result without a check of their own.
Result<double> scale_of(Desktop& d) {
  auto s = d.pet_scale();
  if (!s) return s;
  return usable_scale(*s);
}

// The answer a walk gives when none was started.
constexpr WalkAnswer kNoWalk{};

}  // namespace

// Moves sideways by `dx` from the present place, but to `lift` above the floor, whatever the
// present height. Blocks until the animation ends. False means that nothing moved or that the
// movement was cut short; errors are kept for bad ranges and desktop failures.
Result<bool> pet_motion(PetServices& s, uint64_t token, double dx, double lift, uint64_t ms,
                        std::string_view ease, double robot_size, bool edge_mode) {
  // The robot size is tested as a negated range because a NaN fails both comparisons and is then
  // refused too.
  if (!std::isfinite(dx) || std::abs(dx) > 12000 || !std::isfinite(lift) || lift < 0 || lift > 10000 || ms < 100 ||
      ms > 60000 || !(robot_size >= 70 && robot_size <= 180))
    return fail(AppError::invalid("story movement out of range"));
  if (!s.desk || !s.desk->has_pet()) return false;
  auto claim = take_motion_claim(*s.motion);
  if (!claim) return false;
  // Held from here on, so that each return below gives the claim back.
  ClaimHold hold(*claim);
  // The generation answered by pet_motion_stop serves as the token. If another stop has raised it
  // since, the late request ends here without moving the window.
  if (token != claim->taken_at_generation) return false;
  Desktop& d = *s.desk;
  auto pos = d.pet_position();
  if (!pos) return fail(pos.error());
  auto size = d.pet_size();
  if (!size) return fail(size.error());
  auto scale = scale_of(d);
  if (!scale) return fail(scale.error());
  // Looked up at the window's centre, not its corner, so a window lying across two screens goes by
  // its middle.
  auto area = monitor_at_point(d, static_cast<int32_t>(int64_t{pos->x} + size->width / 2),
                               static_cast<int32_t>(int64_t{pos->y} + size->height / 2));
  if (!area) return fail(area.error());
  if (!*area) return false;
  const Room room = room_and_floor(**area, *size, *scale, robot_size, edge_mode);
  const int64_t tx0 = int64_t{pos->x} + to_physical(dx, *scale);
  const int64_t ty0 = int64_t{room.floor_y} - to_physical(lift, *scale);
  // The range is widened to take in the present place, so a window already outside the room is not
  // pulled back at once. With a room of 0 to 1000 and the window at 1100, a target of 1150 becomes
  // 1100 and 900 stays 900. It also keeps the lower bound from passing the upper one, which
  // std::clamp requires.
  const int32_t tx = static_cast<int32_t>(
      std::clamp<int64_t>(tx0, std::min(room.min_x, pos->x), std::max(room.max_x, pos->x)));
  const int32_t ty = static_cast<int32_t>(
      std::clamp<int64_t>(ty0, std::min((*area)->y, pos->y), std::max(room.floor_y, pos->y)));
  auto ran = animate_pet_window(d, *s.motion, *s.frames,
                                {claim->taken_at_generation, {tx, ty}, ms, easing_named(ease), edge_mode, robot_size});
  if (!ran) return ran;
  // The anchor is the left edge and the bottom edge. A raised pose is not a resting place, so only
  // a completed movement with no lift records one.
  if (*ran && lift == 0) record_pet_anchor(s.placement, {tx, static_cast<int32_t>(int64_t{ty} + size->height)});
  return *ran;
}

Result<uint64_t> pet_motion_stop(PetServices& s, bool settle) {
  auto held = s.motion->move_lock.lock();
  if (!held) return fail(held.error());
  // Raised under the move lock, which the animation holds while it compares generations and moves
  // the window: after this, no frame of an older generation can move it. fetch_add gives the old
  // value, hence the 1 added. An error further down does not undo the stop.
  const uint64_t next = s.motion->generation->fetch_add(1) + 1;
  // Clears the flag that wait_for_motion polls, without waiting for the stopped movement to reach
  // its next frame.
  s.motion->busy->store(false);
  if (settle && s.desk && s.desk->has_pet()) {
    Desktop& d = *s.desk;
    auto pos = d.pet_position();
    if (!pos) return fail(pos.error());
    auto size = d.pet_size();
    if (!size) return fail(size.error());
    auto spot = clamp_pet_x(d, pos->x, static_cast<int32_t>(int64_t{pos->y} + size->height / 2));
    if (!spot) return fail(spot.error());
    if (*spot) {
      if (**spot != *pos) {
        auto moved = d.move_pet(**spot);
        // Called before the result is looked at, so that a failed move ends the movement as well.
        d.movement_over();
        if (!moved) return fail(moved.error());
      }
      record_pet_anchor(s.placement, {(*spot)->x, static_cast<int32_t>(int64_t{(*spot)->y} + size->height)});
    }
  }
  return next;
}

// Lets the window fall to its resting spot once the mouse button is up, and answers the logical
// distance fallen, 0 when it did not fall or was interrupted.
Result<double> pet_settle(PetServices& s) {
  if (!s.desk || !s.desk->has_pet()) return 0.0;
  Desktop& d = *s.desk;
  const int64_t waited_from = s.frames->now_us();
  // Looks every 30 ms for at most 60 s, then goes on even if the button is still down. The claim
  // is taken only afterwards, so the wait itself holds up no other movement.
  while (d.left_button_down() && s.frames->now_us() - waited_from < 60'000'000)
    s.frames->sleep_until_us(s.frames->now_us() + 30'000);
  auto claim = take_motion_claim(*s.motion);
  if (!claim) return 0.0;
  ClaimHold hold(*claim);
  auto pos = d.pet_position();
  if (!pos) return fail(pos.error());
  auto size = d.pet_size();
  if (!size) return fail(size.error());
  auto spot = clamp_pet_x(d, pos->x, static_cast<int32_t>(int64_t{pos->y} + size->height / 2));
  if (!spot) return fail(spot.error());
  if (!*spot) return 0.0;
  auto scale = scale_of(d);
  if (!scale) return fail(scale.error());
  const int64_t drop = int64_t{(*spot)->y} - pos->y;
  const int64_t distance = std::abs(drop) + std::abs(int64_t{(*spot)->x} - pos->x);
  // Less than 2 pixels off is not worth an animation, but the anchor below is still recorded.
  if (distance >= 2) {
    // The time grows with the square root of the distance: 100 pixels take 18 * 10 + 120 = 300 ms,
    // and from about 711 pixels on the limit of 600 ms holds.
    const auto ms = static_cast<uint64_t>(std::min(18.0 * std::sqrt(static_cast<double>(distance)) + 120.0, 600.0));
    auto ran = animate_pet_window(d, *s.motion, *s.frames, {claim->taken_at_generation, **spot, ms, ease_fall, false, 96});
    if (!ran) return fail(ran.error());
    if (!*ran) return 0.0;
  }
  record_pet_anchor(s.placement, {(*spot)->x, static_cast<int32_t>(int64_t{(*spot)->y} + size->height)});
  // A window that had to rise counts as 0. A drop of 150 pixels at scale 1.5 answers 100.
  return static_cast<double>(std::max<int64_t>(drop, 0)) / *scale;
}

// Plans the walk and returns while it is still under way; the answer is the planned distance and
// time. The claim moves into the thread's body, so it stays held until the walk is over.
Result<WalkAnswer> pet_walk(PetServices& s, double dx, const std::function<bool(std::function<void()>)>& start_thread) {
  if (!std::isfinite(dx) || std::abs(dx) > 2000) return fail(AppError::invalid("walk distance out of range"));
  if (!s.desk || !s.desk->has_pet()) return kNoWalk;
  auto claim = take_motion_claim(*s.motion);
  if (!claim) return kNoWalk;
  ClaimHold hold(*claim);
  Desktop& d = *s.desk;
  auto scale = scale_of(d);
  if (!scale) return fail(scale.error());
  auto pos = d.pet_position();
  if (!pos) return fail(pos.error());
  auto size = d.pet_size();
  if (!size) return fail(size.error());
  const int64_t want = int64_t{pos->x} + to_physical(dx, *scale);
  // Clamped in 64 bits before narrowing, so a far target cannot wrap round to the other side.
  auto spot = clamp_pet_x(d, static_cast<int32_t>(std::clamp<int64_t>(want, INT32_MIN, INT32_MAX)),
                          static_cast<int32_t>(int64_t{pos->y} + size->height / 2));
  if (!spot) return fail(spot.error());
  if (!*spot) return kNoWalk;
  // Measured after the clamp to the screen: asked for 100 with only 30 left, the walk is 30. Under
  // 8 nothing starts, which spares a robot at the edge a tiny step.
  const double walked = static_cast<double>(int64_t{(*spot)->x} - pos->x) / *scale;
  if (std::abs(walked) < 8) return kNoWalk;
  // A pace of 45 logical pixels a second, so 90 take 2000 ms.
  const auto ms = static_cast<uint64_t>(std::abs(walked) / 45.0 * 1000.0);
  const WindowPoint target = **spot;
  const int32_t height = size->height;
  // The body holds only what it moves, never the services themselves: what
  // joins the walk's thread must not go with the walk.
  auto body = [desk = s.desk, motion = s.motion, frames = s.frames, placement = s.placement,
               hold = std::make_shared<ClaimHold>(std::move(hold)), target, ms, height] {
    // Asked again because the window may have gone before the thread runs. The claim sits in a
    // shared pointer since std::function needs a body that can be copied.
    if (!desk->has_pet()) return;
    auto ran = animate_pet_window(*desk, *motion, *frames,
                                  {hold->token().taken_at_generation, target, ms, ease_linear, false, 96});
    if (ran && *ran) record_pet_anchor(placement, {target.x, static_cast<int32_t>(int64_t{target.y} + height)});
  };
  // A given `start_thread` takes the place of the services' own threads; with neither, the walk
  // counts as not started.
  const bool started = start_thread ? start_thread(std::move(body)) : s.walks && s.walks->start(std::move(body));
  // A walk that never started has given its claim back with its body.
  if (!started) return kNoWalk;
  return WalkAnswer{walked, ms};
}

Status pet_fit(PetServices& s, double height) {
  if (!(height >= 80 && height <= 720)) return fail(AppError::invalid("height out of range"));
  if (!s.desk || !s.desk->has_pet()) return {};
  Desktop& d = *s.desk;
  auto scale = scale_of(d);
  if (!scale) return fail(scale.error());
  auto clamp_u32 = [](double v) { return static_cast<int32_t>(std::clamp(std::round(v), 0.0, 2147483647.0)); };
  // The width is fixed at 280 logical pixels; at scale 1.5 a height of 200 gives 420 by 300.
  const WindowSize want{clamp_u32(280 * *scale), clamp_u32(height * *scale)};
  // Under the move lock, so no movement frame comes between the read and the
  // refit, and a movement in flight learns of the new height.
  auto held = s.motion->move_lock.lock();
  if (!held) return fail(held.error());
  auto size = d.pet_size();
  if (!size) return fail(size.error());
  // Returns before the refit counter is raised, so a running movement does not read the window
  // again for nothing.
  if (*size == want) return {};
  auto pos = d.pet_position();
  if (!pos) return fail(pos.error());
  // The bottom edge, where the robot's feet are, stays where it was, unless
  // that would put the top of a shown window above the work area: a top off
  // the screen hides the menu's first lines, so the top wins. A window not
  // shown yet has no place of its own; the placement at start-up gives it one.
  const int64_t bottom = int64_t{pos->y} + size->height;
  // A window at 500 with height 200 that grows to 300 moves up to 400; if the work area begins at
  // 450, the check below puts it there instead.
  int64_t y = bottom - want.height;
  auto shown = d.pet_visible();
  if (!shown) return fail(shown.error());
  if (*shown) {
    auto area = monitor_at_point(d, static_cast<int32_t>(int64_t{pos->x} + size->width / 2),
                                 static_cast<int32_t>(std::clamp<int64_t>(bottom - size->height / 2, INT32_MIN, INT32_MAX)));
    if (!area) return fail(area.error());
    if (*area && y < (*area)->y) y = (*area)->y;
  }
  if (auto r = d.refit_pet({pos->x, static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX))}, want); !r)
    return r;
  // Raised only after the refit succeeded and with the lock still held, so the next frame finds
  // the new size and the new count together.
  s.motion->refits->fetch_add(1);
  return {};
}

// Has no time limit. pet_motion_stop clears the flag itself, so a return from here does not prove
// that a stopped animation has left its loop.
void wait_for_motion(PetServices& s) {
  while (s.motion->busy->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace nilora

namespace nilora {

namespace {

CommandReply framework_or(const AppError& e) { return std::unexpected(e.message()); }

}  // namespace

void register_pet_commands(CommandTable& table, PetServices services) {
  // One copy shared by the handlers, which keeps it alive as long as they exist. The pointers
  // inside are not owned and must outlive any call.
  auto s = std::make_shared<PetServices>(std::move(services));

  table.add("pet_show", [s](AppState&, Args&, const std::string&) -> CommandReply {
    if (s->show) s->show();
    return nlohmann::ordered_json(nullptr);
  });
  table.add("pet_hide", [s](AppState&, Args&, const std::string&) -> CommandReply {
    if (s->hide) s->hide();
    return nlohmann::ordered_json(nullptr);
  });

  table.add("pet_fit", [s](AppState&, Args& args, const std::string&) -> CommandReply {
    auto height = number_in(args, "height");
    if (!height) return range_error("height out of range");
    auto fitted = pet_fit(*s, *height);
    if (!fitted) return std::unexpected(fitted.error().message());
    return nlohmann::ordered_json(nullptr);
  });

  table.add("pet_bounds", [s](AppState&, Args& args, const std::string&) -> CommandReply {
    auto robot = number_in(args, "robotSize");
    if (!robot_size_ok(robot)) return range_error("robot size out of range");
    auto edge = args.boolean("edgeMode");
    // Must come before `edge` is dereferenced below.
    if (!args.ok()) return refuse(args);
    if (!s->desk || !s->desk->has_pet()) return range_error("pet window unavailable");
    Desktop& d = *s->desk;
    auto pos = d.pet_position();
    if (!pos) return framework_or(pos.error());
    auto size = d.pet_size();
    if (!size) return framework_or(size.error());
    auto scale = scale_of(d);
    if (!scale) return framework_or(scale.error());
    auto area = monitor_at_point(d, static_cast<int32_t>(int64_t{pos->x} + size->width / 2),
                                 static_cast<int32_t>(int64_t{pos->y} + size->height / 2));
    if (!area) return framework_or(area.error());
    if (!*area) return range_error("monitor unavailable");
    const Room room = room_and_floor(**area, *size, *scale, *robot, *edge);
    nlohmann::ordered_json out;
    // Logical distances from the window's present place to the ends of its room: at x 300 with a
    // left end of 100 and scale 2, `left` is 100. One turns negative when the window is already
    // past that end.
    out["left"] = static_cast<double>(int64_t{pos->x} - room.min_x) / *scale;
    out["right"] = static_cast<double>(int64_t{room.max_x} - pos->x) / *scale;
    out["maxLift"] = static_cast<double>(int64_t{room.floor_y} - (*area)->y) / *scale;
    out["lift"] = static_cast<double>(int64_t{room.floor_y} - pos->y) / *scale;
    return out;
  });

  table.add("pet_cursor", [s](AppState&, Args& args, const std::string&) -> CommandReply {
    auto robot = number_in(args, "robotSize");
    if (!robot_size_ok(robot)) return range_error("robot size out of range");
    if (!s->desk || !s->desk->has_pet()) return nlohmann::ordered_json(nullptr);
    Desktop& d = *s->desk;
    // Asked often while the robot idles: the window in one look.
    auto frame = d.pet_frame();
    if (!frame) return framework_or(frame.error());
    // A hidden window or a held left button answers null, as does a cursor too far away below.
    if (!frame->visible || d.left_button_down()) return nlohmann::ordered_json(nullptr);
    auto c = d.cursor();
    if (!c) return framework_or(c.error());
    const WindowPoint pos = frame->position;
    const WindowSize size = frame->size;
    const double scale = usable_scale(frame->scale);
    // Measured from the window's middle across and from 0.8 of the robot size above its bottom
    // edge, y growing downwards. For a robot of 100 at scale 1, a cursor 80 above the bottom edge
    // has y 0.
    const double x = (c->x - pos.x - 0.5 * size.width) / scale;
    const double y = 0.8 * *robot + (c->y - (double(pos.y) + size.height)) / scale;
    if (std::hypot(x, y) > 260) return nlohmann::ordered_json(nullptr);
    nlohmann::ordered_json out;
    out["x"] = x;
    out["y"] = y;
    return out;
  });

  table.add("pet_motion_stop", [s](AppState&, Args& args, const std::string&) -> CommandReply {
    auto settle = args.boolean("settle");
    if (!args.ok()) return refuse(args);
    return to_reply(pet_motion_stop(*s, *settle));
  });

  table.add_long("pet_motion", [s](AppState&, Args& args, const std::string&) -> CommandReply {
    auto token = args.u64("token");
    auto dx = args.number("dx");
    auto lift = args.number("lift");
    auto ms = args.u64("ms");
    auto ease = args.text("ease");
    auto robot = args.number("robotSize");
    auto edge = args.boolean("edgeMode");
    // One check covers all seven reads, and none may be dereferenced before it. The ranges are
    // left to pet_motion.
    if (!args.ok()) return refuse(args);
    return to_reply(pet_motion(*s, *token, *dx, *lift, *ms, *ease, *robot, *edge));
  });

  table.add_long("pet_settle", [s](AppState&, Args&, const std::string&) -> CommandReply {
    return to_reply(pet_settle(*s));
  });

  table.add("pet_walk", [s](AppState&, Args& args, const std::string&) -> CommandReply {
    auto dx = args.number("dx");
    if (!args.ok()) return refuse(args);
    // A walk that did not start is no error: it answers 0 for both `dx` and `ms`.
    auto walk = pet_walk(*s, *dx);
    if (!walk) return framework_or(walk.error());
    nlohmann::ordered_json out;
    out["dx"] = walk->dx;
    out["ms"] = walk->ms;
    return out;
  });
}

}  // namespace nilora
