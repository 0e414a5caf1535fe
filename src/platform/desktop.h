#pragma once
// The desktop as the pet window sees it: the screens in the system's order,
// the pet window's outer place and size, the cursor and the left button. All
// in physical pixels (the shell converts its own units in one place). Every
// call is safe from any thread; the shell runs window calls on its GUI thread
// and the caller waits for them, so no caller may hold a lock the GUI thread
// can want.

#include <cstdint>
#include <optional>
#include <vector>

#include "lib/error.h"

namespace nilora {

struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Rect&) const = default;
};

struct Screen {
  Rect bounds;
  Rect work_area;  // without panels
  double scale = 1.0;
  double refresh = 60.0;  // Hz
  bool primary = false;
  bool operator==(const Screen&) const = default;
};

struct WindowPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const WindowPoint&) const = default;
};

struct WindowSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const WindowSize&) const = default;
};

// The pet window in one look: whether it is shown and, when it is, its outer
// place and size and its screen's scale.
struct PetFrame {
  bool visible = false;
  WindowPoint position;
  WindowSize size;
  double scale = 1.0;
};

struct Cursor {
  double x = 0;
  double y = 0;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  virtual Result<std::vector<Screen>> screens() = 0;
  // The primary screen; none when the system names none.
  virtual Result<std::optional<Screen>> primary_screen() = 0;

  // False when there is no pet window (nothing else below then works).
  virtual bool has_pet() = 0;
  virtual Result<bool> pet_visible() = 0;
  virtual Result<WindowPoint> pet_position() = 0;  // outer top-left
  virtual Result<WindowSize> pet_size() = 0;       // outer
  // The scale of the screen the pet stands on; 1 without one.
  virtual Result<double> pet_scale() = 0;
  // The four above at once. A desktop whose window calls each cost a trip to
  // another thread answers them in one; this one asks in turn, and nothing
  // more once the window is hidden.
  virtual Result<PetFrame> pet_frame() {
    PetFrame frame;
    auto visible = pet_visible();
    if (!visible) return fail(visible.error());
    frame.visible = *visible;
    if (!frame.visible) return frame;
    auto position = pet_position();
    if (!position) return fail(position.error());
    auto size = pet_size();
    if (!size) return fail(size.error());
    auto scale = pet_scale();
    if (!scale) return fail(scale.error());
    frame.position = *position;
    frame.size = *size;
    frame.scale = *scale;
    return frame;
  }
  // The screen the pet window stands on, when any.
  virtual Result<std::optional<Screen>> pet_screen() = 0;
  virtual Status move_pet(WindowPoint to) = 0;
  // A new size and place in one geometry change, so the window never shows
  // the new size at the old place.
  virtual Status refit_pet(WindowPoint to, WindowSize size) = 0;
  // The moves of a movement are over (it ran to its end, was stopped or
  // failed). A desktop that tells its toolkit where the window went only
  // once the moves stop tells it now, instead of looking for the end.
  virtual void movement_over() {}

  virtual Result<Cursor> cursor() = 0;
  virtual bool left_button_down() = 0;
};

}  // namespace nilora
