#pragma once
// A desktop of recorded screens and a pet window that moves only in memory.
// By default one 1920x1080 screen (work area 1920x1040, scale 1, 60 Hz,
// primary) and a 280x340 pet window at (0, 0).

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/desktop.h"

namespace nilora {

class FakeDesktop final : public Desktop {
 public:
  FakeDesktop();

  Result<std::vector<Screen>> screens() override;
  Result<std::optional<Screen>> primary_screen() override;
  bool has_pet() override;
  Result<bool> pet_visible() override;
  Result<WindowPoint> pet_position() override;
  Result<WindowSize> pet_size() override;
  Result<double> pet_scale() override;
  Result<std::optional<Screen>> pet_screen() override;
  Status move_pet(WindowPoint to) override;
  Status refit_pet(WindowPoint to, WindowSize size) override;
  void movement_over() override;
  Result<Cursor> cursor() override;
  bool left_button_down() override;

  // Test controls.
  void set_screens(std::vector<Screen> screens);
  void set_pet(bool exists);
  void set_pet_visible(bool visible);
  // A drag: the window stands elsewhere without the core having moved it.
  void place(WindowPoint at);
  void set_size(WindowSize size);
  // From now on each move gives the window `logical` times the scale of the
  // screen whose bounds hold the place it is moved to, as a window system
  // does with a window taken to a monitor of another scale.
  void scale_with_screen(WindowSize logical);
  void set_pointer(Cursor at, bool pressed);
  // Makes the named call ("screens", "primary", "position", "size", "move",
  // "refit", "cursor", "visible") fail from now on; "" clears them.
  void fail_on(std::string op);

  WindowPoint position() const;
  WindowSize size() const;
  int64_t moves() const;
  // Queries of the screens and the window (each a trip to the GUI thread in the program).
  int64_t queries() const;
  int64_t movements_over() const;
  int64_t refits() const;
  std::vector<WindowPoint> path() const;  // every move, in order
  // {position, size, moves} for the harness's window list.
  nlohmann::json pet_json() const;

 private:
  Status refuse_if(const char* op) const;
  std::optional<Screen> screen_of_pet() const;

  mutable std::mutex mutex_;
  std::vector<Screen> screens_;
  bool pet_ = true;
  bool visible_ = true;
  WindowPoint position_;
  WindowSize size_{280, 340};
  std::optional<WindowSize> logical_size_;  // scale_with_screen's
  Cursor cursor_;
  bool pressed_ = false;
  int64_t moves_ = 0;
  int64_t queries_ = 0;
  int64_t movements_over_ = 0;
  int64_t refits_ = 0;
  std::vector<WindowPoint> path_;
  std::set<std::string> failing_;
};

Screen default_screen();

}  // namespace nilora
