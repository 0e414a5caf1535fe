#pragma once
// The page windows the core opens, places and closes itself (the sticky
// notes), and the few window facts it reads of the others. Positions are
// physical pixels; sizes say their unit. Every call is safe from any thread;
// the shell carries it out on its GUI thread and waits for the answer.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/error.h"

namespace nilora {

// A monitor's work area (the screen without panels), physical pixels.
struct Monitor {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  double scale = 1.0;
  bool operator==(const Monitor&) const = default;
};

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// A new page window: created hidden, with its settings, moved to `position`
// when one is given, then shown (taking the focus only with `focus`).
struct PageWindowSpec {
  std::string label;
  std::string page;   // "sticky.html#<id>"
  std::string title;
  int32_t width = 0;  // inner size, logical pixels
  int32_t height = 0;
  int32_t min_width = 0;
  int32_t min_height = 0;
  bool on_top = false;
  bool focus = false;
  std::optional<Point> position;
  // An ordinary window (frame, taskbar entry) rather than a note on the desk.
  bool framed = false;
  // Centred on the screen when no position is given.
  bool centred = false;
};

// What the core reads of an open window.
struct WindowGeometry {
  // Outer top-left corner; none where the window system keeps it to itself
  // (Wayland).
  std::optional<Point> position;
  int32_t inner_width = 0;  // physical pixels
  int32_t inner_height = 0;
  double scale = 1.0;
  bool visible = false;
  bool minimized = false;
};

class DesktopWindows {
 public:
  virtual ~DesktopWindows() = default;

  // Work areas of every monitor, in the system's order.
  virtual Result<std::vector<Monitor>> monitors() = 0;
  // The monitor the window `label` stands on; none without such a window.
  virtual std::optional<Monitor> monitor_of(std::string_view label) = 0;
  virtual std::optional<Monitor> primary_monitor() = 0;

  virtual bool exists(std::string_view label) = 0;
  // Open windows whose label begins with `prefix`.
  virtual std::vector<std::string> labels_with_prefix(std::string_view prefix) = 0;

  virtual Status create(const PageWindowSpec& spec) = 0;
  // The one window of `spec.label`, found and made in one step so that two
  // callers at once never make two: an open one is turned to `fragment` (its
  // page's location hash), shown, restored and focused, keeping its size,
  // place and title; a missing one is made from `spec`, shown and focused.
  // `fragment` must be a plain word; the page address in `spec` already
  // carries it.
  virtual Status open_or_turn(const PageWindowSpec& spec, std::string_view fragment) = 0;
  // Un-minimizes and shows an open window; with `focus` it also takes focus.
  virtual Status raise(std::string_view label, bool focus) = 0;
  // Changes the window's stacking in place: the page is neither reloaded nor
  // the window made anew.
  virtual Status set_on_top(std::string_view label, bool on_top) = 0;
  virtual Result<WindowGeometry> geometry(std::string_view label) = 0;
  // The new inner size in logical pixels.
  virtual Status resize(std::string_view label, int32_t width, int32_t height) = 0;
  // Destroys the window without raising its close request.
  virtual Status destroy(std::string_view label) = 0;

  // Asks the window's page to store what the user typed and waits for its
  // answer, at most `limit`. True when it answered in time; false when it
  // did not (or the window is gone).
  virtual bool request_save(std::string_view label, std::chrono::milliseconds limit) = 0;
};

// For cores without a window system: there are no monitors and no windows;
// creating one succeeds without showing anything.
class NoDesktopWindows final : public DesktopWindows {
 public:
  Result<std::vector<Monitor>> monitors() override { return std::vector<Monitor>{}; }
  std::optional<Monitor> monitor_of(std::string_view) override { return std::nullopt; }
  std::optional<Monitor> primary_monitor() override { return std::nullopt; }
  bool exists(std::string_view) override { return false; }
  std::vector<std::string> labels_with_prefix(std::string_view) override { return {}; }
  Status create(const PageWindowSpec&) override { return {}; }
  Status open_or_turn(const PageWindowSpec&, std::string_view) override { return {}; }
  Status raise(std::string_view, bool) override { return {}; }
  Status set_on_top(std::string_view, bool) override { return {}; }
  Result<WindowGeometry> geometry(std::string_view) override {
    return fail(AppError::framework("no such window"));
  }
  Status resize(std::string_view, int32_t, int32_t) override { return {}; }
  Status destroy(std::string_view) override { return {}; }
  bool request_save(std::string_view, std::chrono::milliseconds) override { return false; }
};

}  // namespace nilora
