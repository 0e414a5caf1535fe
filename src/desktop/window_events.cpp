/*
 * Reacts to three window reports, told apart by label and kind; any other report is let through
 * with false.
 */
#include "desktop/window_events.h"

#include <string>

#include "notes/sticky.h"
#include "storage/settings/native.h"

namespace nilora {

bool on_window_event(CoreState& app, std::string_view label, const WindowEvent& event, const SpawnTask& spawn) {
  using Kind = WindowEvent::Kind;
  if (label == "pet" && event.kind == Kind::Moved) {
    const int32_t height = event.outer_height.value_or(0);
    // The anchor is the bottom left corner: y 100 with height 300 gives 400. An unread height
    // counts as 0, which leaves the top edge.
    if (auto held = app.placement.current_anchor.lock()) **held = Anchor{event.x, event.y + height};
    return false;
  }
  if (label.starts_with(kStickyPrefix) && event.kind == Kind::CloseRequested) {
    // Copied out of the label, which is only a view and may be gone when the task runs.
    std::string id(label.substr(kStickyPrefix.size()));
    spawn([&app, id = std::move(id)] { sticky_close_requested(app, id); });
    return true;
  }
  if (label == "settings" && (event.kind == Kind::CloseRequested || event.kind == Kind::Destroyed)) {
    // A pet meant to show only when needed is left as it is.
    if (show_only_when_needed(app)) return false;
    DesktopWindows& desk = app.platform.shell.desktop_windows();
    if (!desk.exists("pet")) return false;
    (void)desk.set_on_top("pet", true);
    if (!app.platform.window_visibility.is_visible("pet")) (void)app.platform.window_visibility.show("pet");
    return false;
  }
  return false;
}

}  // namespace nilora
