/*
 * Plays the desktop from plain fields under one mutex: the queries read what the test controls and
 * the move and refit calls last wrote. Calls that can be made to fail ask refuse_if() first, and
 * counters record how often the code under test queried, moved or refitted the window. The
 * controls change state without touching those counters, so a test can tell its own changes from
 * those of the code it checks.
 */
#include "support/fake_desktop.h"

#include <cmath>

namespace nilora {

Screen default_screen() { return Screen{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0, 60.0, true}; }

FakeDesktop::FakeDesktop() : screens_{default_screen()} {}

// Reads failing_, so the caller must already hold mutex_. `op` has to match the text given to
// fail_on() exactly.
Status FakeDesktop::refuse_if(const char* op) const {
  if (failing_.contains(op)) return fail(AppError::framework(std::string(op) + " failed"));
  return {};
}

// The screen holding the window's centre, else the first one it overlaps.
std::optional<Screen> FakeDesktop::screen_of_pet() const {
  // Widened to 64 bits so that positions near the int32 limits cannot overflow. The default
  // 280x340 window at (0, 0) has its centre at (140, 170).
  const int64_t cx = int64_t{position_.x} + size_.width / 2, cy = int64_t{position_.y} + size_.height / 2;
  for (const auto& s : screens_) {
    const Rect& b = s.bounds;
    // Right and bottom edges are exclusive: on side-by-side screens 1920 wide, a centre at x =
    // 1920 belongs to the second.
    if (b.x <= cx && cx < int64_t{b.x} + b.width && b.y <= cy && cy < int64_t{b.y} + b.height) return s;
  }
  return std::nullopt;
}

Result<std::vector<Screen>> FakeDesktop::screens() {
  std::lock_guard l(mutex_);
  // Counted before the refusal check, so a query that fails still counts as one made.
  ++queries_;
  if (auto r = refuse_if("screens"); !r) return fail(r.error());
  return screens_;
}

Result<std::optional<Screen>> FakeDesktop::primary_screen() {
  std::lock_guard l(mutex_);
  ++queries_;
  if (auto r = refuse_if("primary"); !r) return fail(r.error());
  for (const auto& s : screens_)
    if (s.primary) return std::optional<Screen>(s);
  // Having no primary screen is a successful empty answer, distinct from the error above.
  return std::optional<Screen>();
}

bool FakeDesktop::has_pet() {
  std::lock_guard l(mutex_);
  return pet_;
}

Result<bool> FakeDesktop::pet_visible() {
  std::lock_guard l(mutex_);
  ++queries_;
  if (auto r = refuse_if("visible"); !r) return fail(r.error());
  return pet_ && visible_;
}

Result<WindowPoint> FakeDesktop::pet_position() {
  std::lock_guard l(mutex_);
  ++queries_;
  if (auto r = refuse_if("position"); !r) return fail(r.error());
  return position_;
}

Result<WindowSize> FakeDesktop::pet_size() {
  std::lock_guard l(mutex_);
  ++queries_;
  if (auto r = refuse_if("size"); !r) return fail(r.error());
  return size_;
}

Result<double> FakeDesktop::pet_scale() {
  std::lock_guard l(mutex_);
  ++queries_;
  auto s = screen_of_pet();
  // A window on no screen reads as scale 1.
  return s ? s->scale : 1.0;
}

Result<std::optional<Screen>> FakeDesktop::pet_screen() {
  std::lock_guard l(mutex_);
  ++queries_;
  return screen_of_pet();
}

Status FakeDesktop::move_pet(WindowPoint to) {
  std::lock_guard l(mutex_);
  // A refused move leaves position, count and path as they were.
  if (auto r = refuse_if("move"); !r) return r;
  position_ = to;
  ++moves_;
  path_.push_back(to);
  // The size follows the screen holding the new top-left corner, not the centre that
  // screen_of_pet() uses. A logical 280x340 moved to a screen of scale 1.5 becomes 420x510; a
  // corner on no screen keeps the old size.
  if (logical_size_)
    for (const auto& s : screens_)
      if (const Rect& b = s.bounds;
          b.x <= to.x && to.x < int64_t{b.x} + b.width && b.y <= to.y && to.y < int64_t{b.y} + b.height) {
        size_ = {static_cast<int32_t>(std::lround(logical_size_->width * s.scale)),
                 static_cast<int32_t>(std::lround(logical_size_->height * s.scale))};
        break;
      }
  return {};
}

// Takes the size as given, without scaling, and is counted apart: neither moves_ nor path_
// changes.
Status FakeDesktop::refit_pet(WindowPoint to, WindowSize size) {
  std::lock_guard l(mutex_);
  if (auto r = refuse_if("refit"); !r) return r;
  position_ = to;
  size_ = size;
  ++refits_;
  return {};
}

Result<Cursor> FakeDesktop::cursor() {
  std::lock_guard l(mutex_);
  ++queries_;
  if (auto r = refuse_if("cursor"); !r) return fail(r.error());
  return cursor_;
}

bool FakeDesktop::left_button_down() {
  std::lock_guard l(mutex_);
  return pressed_;
}

void FakeDesktop::set_screens(std::vector<Screen> screens) {
  std::lock_guard l(mutex_);
  screens_ = std::move(screens);
}
void FakeDesktop::set_pet(bool exists) {
  std::lock_guard l(mutex_);
  pet_ = exists;
}
void FakeDesktop::set_pet_visible(bool visible) {
  std::lock_guard l(mutex_);
  visible_ = visible;
}
// Leaves moves_ and path_ alone, so a drag does not look like a move by the code under test.
void FakeDesktop::place(WindowPoint at) {
  std::lock_guard l(mutex_);
  position_ = at;
}
void FakeDesktop::set_size(WindowSize size) {
  std::lock_guard l(mutex_);
  size_ = size;
}
// The current size stays until the next move_pet().
void FakeDesktop::scale_with_screen(WindowSize logical) {
  std::lock_guard l(mutex_);
  logical_size_ = logical;
}
void FakeDesktop::set_pointer(Cursor at, bool pressed) {
  std::lock_guard l(mutex_);
  cursor_ = at;
  pressed_ = pressed;
}
void FakeDesktop::fail_on(std::string op) {
  std::lock_guard l(mutex_);
  if (op.empty()) failing_.clear();
  else failing_.insert(std::move(op));
}
WindowPoint FakeDesktop::position() const {
  std::lock_guard l(mutex_);
  return position_;
}
WindowSize FakeDesktop::size() const {
  std::lock_guard l(mutex_);
  return size_;
}
void FakeDesktop::movement_over() {
  std::lock_guard l(mutex_);
  ++movements_over_;
}
int64_t FakeDesktop::movements_over() const {
  std::lock_guard l(mutex_);
  return movements_over_;
}
int64_t FakeDesktop::queries() const {
  std::lock_guard l(mutex_);
  return queries_;
}
int64_t FakeDesktop::moves() const {
  std::lock_guard l(mutex_);
  return moves_;
}
int64_t FakeDesktop::refits() const {
  std::lock_guard l(mutex_);
  return refits_;
}
std::vector<WindowPoint> FakeDesktop::path() const {
  std::lock_guard l(mutex_);
  return path_;
}
// Reads the fields directly, so reporting does not raise the query count.
nlohmann::json FakeDesktop::pet_json() const {
  std::lock_guard l(mutex_);
  return {{"position", {{"x", position_.x}, {"y", position_.y}}},
          {"size", {{"width", size_.width}, {"height", size_.height}}},
          {"moves", moves_}};
}

}  // namespace nilora
