#pragma once
// Page windows that exist only as records: where each stands, its inner
// size, on-top and focus, and every request in order. Visibility is kept by
// the fake window host, so the scheduler's hiding and showing shows up here.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/desktop_windows.h"
#include "platform/platform.h"

namespace nilora {
class FakeWindowHost;
}

namespace nilora {

class FakeDesktopWindows final : public DesktopWindows {
 public:
  explicit FakeDesktopWindows(FakeWindowHost& host) : host_(host) {}

  Result<std::vector<Monitor>> monitors() override;
  std::optional<Monitor> monitor_of(std::string_view label) override;
  std::optional<Monitor> primary_monitor() override;
  bool exists(std::string_view label) override;
  std::vector<std::string> labels_with_prefix(std::string_view prefix) override;
  Status create(const PageWindowSpec& spec) override;
  Status open_or_turn(const PageWindowSpec& spec, std::string_view fragment) override;
  Status raise(std::string_view label, bool focus) override;
  Status set_on_top(std::string_view label, bool on_top) override;
  Result<WindowGeometry> geometry(std::string_view label) override;
  Status resize(std::string_view label, int32_t width, int32_t height) override;
  Status destroy(std::string_view label) override;
  bool request_save(std::string_view label, std::chrono::milliseconds limit) override;

  // Test controls. The first monitor is the primary one; the pet stands on
  // `pet_monitor` (an index into the list; none: the pet has no window).
  void set_monitors(std::vector<Monitor> monitors, std::optional<size_t> pet_monitor = 0);
  // The user moved or resized a window (inner size in physical pixels).
  void move(std::string_view label, int32_t x, int32_t y);
  void resize_physical(std::string_view label, int32_t width, int32_t height);
  void set_minimized(std::string_view label, bool minimized);
  // How the pages answer a request to save: at once after running `on_save`
  // (true), or never, so that the request runs out its limit (false).
  void set_page_answers(bool answers, std::function<void(const std::string&)> on_save = {});
  // Makes the named operation ("create", "raise", "set_on_top", "resize",
  // "geometry", "destroy", "monitors") fail from now on.
  void fail_on(std::string op);

  std::vector<std::string> take_log();
  // Each open window: label, visible, position, inner size (logical), on top, focused.
  nlohmann::json to_json() const;
  std::optional<PageWindowSpec> spec_of(std::string_view label) const;
  // The location fragment a window was last turned to (its page address's
  // fragment until then); none without such a window.
  std::optional<std::string> fragment_of(std::string_view label) const;
  bool minimized(std::string_view label) const;
  // The workspace window as {"fragment","title","width","height" (inner,
  // logical),"minimized","focused"}; null when it is not open.
  nlohmann::json workspace_json() const;

 private:
  struct Window {
    PageWindowSpec spec;
    std::optional<Point> position;
    int32_t inner_width = 0;  // physical
    int32_t inner_height = 0;
    double scale = 1.0;
    bool on_top = false;
    bool focused = false;
    bool minimized = false;
    std::string fragment;
  };
  Status refuse_if(const std::string& op) const;
  // With mutex_ held: records the new window (shown by the caller).
  Status make_window(const PageWindowSpec& spec);

  FakeWindowHost& host_;
  mutable std::mutex mutex_;
  std::vector<Monitor> monitors_{Monitor{0, 0, 1920, 1040, 1.0}};
  std::optional<size_t> pet_monitor_ = 0;
  std::map<std::string, Window, std::less<>> windows_;
  std::vector<std::string> log_;
  std::set<std::string> failing_;
  bool page_answers_ = true;
  std::function<void(const std::string&)> on_save_;
};

}  // namespace nilora
